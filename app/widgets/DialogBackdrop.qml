import QtQuick
import QtQuick.Templates as T
// Debian's Qt 6.4 ships this module without its private part's type file; qmllint reports
// the import though every type used here resolves.
import Qt5Compat.GraphicalEffects // qmllint disable import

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
    GaussianBlur {
        anchors.fill: parent
        source: behind
        deviation: 6 * barrier.t
        radius: Math.ceil(12 * barrier.t)
        samples: 2 * Math.ceil(12 * barrier.t) + 1
        visible: barrier.t > 0.01
    }
    Rectangle { anchors.fill: parent; color: "black"; opacity: 0.35 * barrier.t }
}
