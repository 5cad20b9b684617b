#version 440
// A layer's picture cut to a rounded rectangle that fills it, with an antialiased edge one
// pixel wide: the shape is worked out here, so no mask picture is drawn or kept.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 boxSize;  // in item units
    float radius;
};
layout(binding = 1) uniform sampler2D source;

void main() {
    vec2 p = qt_TexCoord0 * boxSize;
    // Signed distance from the outline, negative inside.
    vec2 q = abs(p - 0.5 * boxSize) - (0.5 * boxSize - vec2(radius));
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
    float cover = clamp(0.5 - d / max(fwidth(d), 1e-4), 0.0, 1.0);
    fragColor = texture(source, qt_TexCoord0) * (cover * qt_Opacity);
}
