#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 inColor;

uniform mat4 mvp;

out vec4 v_color;

void main()
{
    gl_Position = mvp * vec4(position, 1.0);
    v_color = inColor;
}
