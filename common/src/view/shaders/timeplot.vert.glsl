#version 330 core
layout(location = 0) in vec2 position;
layout(location = 1) in uint color;

// x in milliseconds before the window end, y in display units; the edges map to clip space.
uniform float timeStart;
uniform float timeEnd;
uniform float valueLow;
uniform float valueHigh;

out vec4 v_color;

void main()
{
    gl_Position = vec4((position.x - timeStart) / (timeEnd - timeStart) * 2.0 - 1.0,
                       (position.y - valueLow) / (valueHigh - valueLow) * 2.0 - 1.0, 0.0, 1.0);
    v_color = vec4(float((color >> 24) & 255u), float((color >> 16) & 255u), float((color >> 8) & 255u),
                   float(color & 255u)) / 255.0;
}
