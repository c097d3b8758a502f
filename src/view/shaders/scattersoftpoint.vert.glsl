#version 330 core
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 uv;
layout(location = 2) in uint color;

out vec2 v_uv;
out vec4 v_color;

void main()
{
    gl_Position = vec4(position, 0.0, 1.0);
    v_uv = uv;
    v_color = vec4(float((color >> 24) & 255u), float((color >> 16) & 255u), float((color >> 8) & 255u),
                   float(color & 255u)) / 255.0;
}
