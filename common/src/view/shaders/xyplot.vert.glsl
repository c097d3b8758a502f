#version 330 core
layout(location = 0) in vec2 position;
layout(location = 1) in uint color;

uniform float xStart;
uniform float xEnd;
uniform float valueLow;
uniform float valueHigh;
uniform float mode;

out vec4 v_color;

void main()
{
    float x = (position.x - xStart) / (xEnd - xStart) * 2.0 - 1.0;
    float y = (position.y - valueLow) / (valueHigh - valueLow) * 2.0 - 1.0;
    gl_Position = vec4(x, y, 0.0, 1.0);
    v_color = vec4(float((color >> 24u) & 255u), float((color >> 16u) & 255u), float((color >> 8u) & 255u),
                   float(color & 255u)) / 255.0;
    if (mode > 0.5)
        gl_PointSize = 6.0;
}
