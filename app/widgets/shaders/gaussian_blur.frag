#version 440
// One pass of a Gaussian blur along `texelStep` (one pixel's width in texture coordinates, across
// or down). The taps are weighted here from the deviation, so one baked shader serves every
// strength of blur (at most 16 pixels each side).
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 texelStep;
    float deviation;  // in pixels
    float reach;      // taps each side
};
layout(binding = 1) uniform sampler2D source;

void main() {
    vec4 sum = texture(source, qt_TexCoord0);
    float total = 1.0;
    float k = 1.0 / max(2.0 * deviation * deviation, 1e-6);
    for (int i = 1; i <= 16; ++i) {
        float x = float(i);
        if (x > reach)
            break;
        float w = exp(-x * x * k);
        sum += w * (texture(source, qt_TexCoord0 + x * texelStep) + texture(source, qt_TexCoord0 - x * texelStep));
        total += 2.0 * w;
    }
    fragColor = sum * (qt_Opacity / total);
}
