#version 330 core
// The band's cross-section: a solid core on the centre line, a soft halo around it, and a rim that
// fades it out towards the band's borders (edge -1 and +1).
in vec4 v_color;
in float v_edge;

out vec4 fragColor;

void main()
{
    float d = abs(v_edge);
    float core = 1.0 - smoothstep(0.0, 0.45, d);
    float soft = 0.75 * exp(-1.8 * d * d);
    float rim = 1.0 - smoothstep(0.7, 1.0, d);
    float alpha = v_color.a * clamp(max(core, soft) * rim, 0.0, 1.0);
    if (alpha < 0.004)
        discard;
    fragColor = vec4(v_color.rgb, alpha);
}
