#version 330 core
// A round spot in its square: full alpha out to 30 % of the radius, fading to nothing at the radius.
in vec2 v_uv;
in vec4 v_color;

out vec4 fragColor;

void main()
{
    float r = distance(v_uv, vec2(0.5, 0.5));
    if (r > 0.5)
        discard;
    fragColor = vec4(v_color.rgb, v_color.a * (1.0 - smoothstep(0.15, 0.5, r)));
}
