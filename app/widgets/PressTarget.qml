import QtQuick
import Velmora
import QtQuick.Controls.Basic

// A keyboard-reachable press area around a visual that handles pointer presses itself:
// Tab focus, Enter/Space activation, a focus ring only for keyboard focus, hand cursor.
Control {
    id: target
    property real ringOutset: 4
    property bool circle: true
    property real ringRadius: 12
    // What assistive technology hears: a button with this name unless told otherwise.
    property int accessibleRole: Accessible.Button
    property string accessibleName: ""
    signal activated()
    default property alias visual: holder.data

    focusPolicy: Qt.TabFocus
    padding: 0
    background: null
    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height
    hoverEnabled: true

    // Named so that the visual can go into it, which builds it with the control rather than
    // deferred; no style replaces it, so nothing is lost.
    contentItem: Item { id: holder } // qmllint disable deferred-property-id

    Accessible.role: accessibleRole
    Accessible.name: accessibleName
    Accessible.focusable: true
    Accessible.onPressAction: target.activated()

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            event.accepted = true
            target.activated()
        }
    }

    HoverHandler { cursorShape: Qt.PointingHandCursor }

    Rectangle {
        objectName: "focus-ring"
        visible: target.visualFocus
        x: -target.ringOutset
        y: -target.ringOutset
        width: target.width + 2 * target.ringOutset
        height: target.height + 2 * target.ringOutset
        radius: target.circle ? Math.min(width, height) / 2 : target.ringRadius + target.ringOutset
        color: "transparent"
        border.width: 2.5
        border.color: Theme.onSurface
        enabled: false
    }
}
