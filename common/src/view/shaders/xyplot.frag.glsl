#version 330 core
in vec4 v_color;

uniform float mode;

out vec4 fragColor;

void main()
{
    vec4 color = v_color;
    if (mode > 0.5) {
        // A round point that fades towards its rim.
        float r = length(gl_PointCoord - vec2(0.5, 0.5));
        if (r > 0.5)
            discard;
        color.a *= 1.0 - 2.0 * r;
    }
    fragColor = color;
}
