import QtQuick
import QtQuick.Controls.Basic
import Velmora

// A settings row with a switch at the end; a press anywhere on the row flips it. `switched`
// carries the wanted value; the owner decides what `isOn` then shows.
SettingsRow {
    id: row
    property bool isOn: false
    signal switched(bool on)
    trailingIcon: ""
    // A button that is on or off (the role stays the button's; see SettingsRow).
    Accessible.checkable: true
    Accessible.checked: isOn
    onActivated: row.switched(!row.isOn)

    Switch {
        id: sw
        objectName: row.objectName + "-control"
        checked: row.isOn
        focusPolicy: Qt.NoFocus
        // The row is the switch for assistive technology; this one is only its picture.
        Accessible.ignored: true
        width: 48
        height: 28
        padding: 0
        onToggled: {
            const wanted = checked
            checked = Qt.binding(function() { return row.isOn })
            row.switched(wanted)
        }
        indicator: Rectangle {
            x: 0
            y: 0
            implicitWidth: 48
            implicitHeight: 28
            radius: 14
            color: sw.checked ? Theme.switchTrackOn : Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.16)
            Behavior on color { ColorAnimation { duration: Theme.pressResponseMs } }
            Rectangle {
                x: sw.checked ? parent.width - width - 3 : 3
                anchors.verticalCenter: parent.verticalCenter
                width: 22; height: 22; radius: 11
                color: sw.checked ? Theme.switchThumbOn : (Theme.dark ? "#d8d4d2" : "white")
                border.width: sw.checked ? 0 : 1
                border.color: Qt.rgba(0, 0, 0, 0.12)
                Behavior on x { NumberAnimation { duration: Theme.pressResponseMs; easing.type: Easing.OutCubic } }
            }
        }
        contentItem: null
    }
}
