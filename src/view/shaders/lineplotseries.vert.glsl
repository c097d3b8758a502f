#version 330 core
// Positions arrive in normalised device coordinates; the colour is one packed word, red in the top
// byte and alpha in the bottom byte.
layout(location = 0) in vec2 position;
layout(location = 1) in uint color;

out vec4 v_color;

void main()
{
    gl_Position = vec4(position, 0.0, 1.0);
    gl_PointSize = 6.0;
    v_color = vec4(float((color >> 24) & 255u), float((color >> 16) & 255u), float((color >> 8) & 255u),
                   float(color & 255u)) / 255.0;
}
