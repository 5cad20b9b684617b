import QtQuick
import QtQuick.Controls.Basic
import Velmora

// A round icon button with a tooltip and a focus ring.
AbstractButton {
    id: button
    property string iconName: ""
    property real iconSize: 18
    property string tip: ""
    property bool flip: false
    implicitWidth: 40
    implicitHeight: 40
    hoverEnabled: true
    Accessible.name: tip
    // Below the button: above it would cover the line the button belongs to.
    AppToolTip { shown: button.hovered && button.tip !== ""; delay: 500; text: button.tip; below: true }
    background: Rectangle {
        radius: width / 2
        color: Theme.onSurface
        opacity: !button.enabled ? 0 : button.pressed ? 0.12 : button.hovered ? 0.06 : 0
    }
    contentItem: Item {
        AppIcon {
            anchors.centerIn: parent
            icon: button.iconName
            size: button.iconSize; width: button.iconSize; height: button.iconSize
            strokeWidth: 2
            color: button.enabled ? Theme.onSurface : Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.3)
            transform: Scale { origin.x: button.iconSize / 2; xScale: button.flip ? -1 : 1 }
        }
    }
    FocusRing { shown: button.visualFocus; outset: 2; cornerRadius: button.width / 2 }
}
