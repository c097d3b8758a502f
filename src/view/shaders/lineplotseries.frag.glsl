#version 330 core
#ifdef ONE_COLOR_PRIMITIVES
flat in vec4 v_color;
#else
in vec4 v_color;
#endif

out vec4 fragColor;

void main()
{
    fragColor = v_color;
}
