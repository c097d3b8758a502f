#version 330 core
#ifdef ONE_COLOR_STRIPS
uniform uint u_color;
#else
in vec4 v_color;
#endif

out vec4 fragColor;

void main()
{
#ifdef ONE_COLOR_STRIPS
    fragColor = vec4(float((u_color >> 24) & 255u), float((u_color >> 16) & 255u), float((u_color >> 8) & 255u),
                     float(u_color & 255u)) / 255.0;
#else
    fragColor = v_color;
#endif
}
