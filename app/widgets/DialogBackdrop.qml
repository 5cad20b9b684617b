import QtQuick
import QtQuick.Templates as T

// A dialog's modal barrier: the page behind, blurred and dimmed as the dialog opens.
// `t` is the dialog's open-ness (0 closed, 1 open); `backdrop` is the page's root item.
Item {
    id: barrier
    property Item backdrop: null
    property real t: 0

    Accessible.role: Accessible.Button
    Accessible.name: "Dismiss"
    // The backdrop's children except the overlay this barrier lives in: capturing the
    // overlay too would feed the blur and dim back into themselves every frame.
    Item {
        id: behind
        anchors.fill: parent
        visible: false
        Repeater {
            model: barrier.backdrop ? barrier.backdrop.children : []
            delegate: ShaderEffectSource {
                required property Item modelData
                // The parent is `behind`, which sits in the overlay.
                readonly property bool skip: modelData === parent.T.Overlay.overlay
                sourceItem: skip ? null : modelData
                visible: !skip && modelData.visible
                x: modelData.x
                y: modelData.y
                width: modelData.width
                height: modelData.height
                live: true
            }
        }
    }
    // A Gaussian blur in two passes, across then down, whose strength follows `t`. The shader
    // is baked once for every strength: one made for each strength would be compiled, and
    // kept on disk, anew in every frame of the opening.
    readonly property real deviation: 6 * barrier.t
    readonly property real reach: Math.ceil(12 * barrier.t)
    readonly property bool blurred: barrier.t > 0.01
    // The page's picture and the first pass are only drawn into textures: hidden items, each
    // drawn by a texture source that follows it.
    ShaderEffectSource {
        id: behindPicture
        anchors.fill: parent
        visible: false
        sourceItem: barrier.blurred ? behind : null
    }
    // One pass of the blur, along `texelStep`.
    component BlurPass: ShaderEffect {
        anchors.fill: parent
        property real deviation
        property real reach
        fragmentShader: "shaders/gaussian_blur.frag.qsb"
    }
    BlurPass {
        id: across
        visible: false
        deviation: barrier.deviation
        reach: barrier.reach
        readonly property var source: behindPicture
        readonly property vector2d texelStep: Qt.vector2d(1 / Math.max(1, width), 0)
    }
    ShaderEffectSource {
        id: acrossPicture
        anchors.fill: parent
        visible: false
        sourceItem: barrier.blurred ? across : null
    }
    BlurPass {
        visible: barrier.blurred
        deviation: barrier.deviation
        reach: barrier.reach
        readonly property var source: acrossPicture
        readonly property vector2d texelStep: Qt.vector2d(0, 1 / Math.max(1, height))
    }
    Rectangle { anchors.fill: parent; color: "black"; opacity: 0.35 * barrier.t }
}
