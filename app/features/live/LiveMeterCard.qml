import QtQuick
import QtQuick.Controls.Basic
import Velmora

// The tray meter switch, with what it means on this desktop.
GlassCard {
    id: card
    objectName: "meter-card"
    property bool on: false
    property bool trayShown: true
    readonly property bool noTray: on && !trayShown
    signal toggled(bool on)

    borderColor: on ? Theme.accent : "transparent"
    height: Math.max(row.implicitHeight, 44) + topPadding + bottomPadding

    Row {
        id: row
        width: parent.width
        spacing: 14
        Rectangle {
            id: square
            width: 44
            height: 44
            radius: 14
            anchors.verticalCenter: parent.verticalCenter
            color: Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.06)
            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                opacity: card.on ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: Theme.stateChangeMs } }
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Theme.bigFill }
                    GradientStop { position: 1; color: Theme.bigFillEnd }
                }
            }
            AppIcon {
                anchors.centerIn: parent
                icon: card.on ? "gauge" : "bell-off"
                size: 22; width: 22; height: 22
                strokeWidth: 2
                color: card.on ? Theme.onBigFill : Theme.onSurfaceVariant
                Behavior on color { ColorAnimation { duration: Theme.stateChangeMs } }
            }
        }
        Column {
            width: row.width - square.width - toggle.width - 2 * row.spacing
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            WordWrapText {
                objectName: "meter-card-title"
                width: parent.width
                text: card.noTray ? "No system tray on this desktop" : card.on ? "Tray meter is on" : "Tray meter is off"
                style: TextFit.styled(Theme.titleSmall, { weight: Font.Bold })
            }
            WordWrapText {
                objectName: "meter-card-line"
                width: parent.width
                text: card.noTray ? "Closing the window quits Velmora. On GNOME, turn on the AppIndicator extension to keep it in the tray."
                    : card.on ? "Live speed in the system tray, still measuring with the window closed"
                    : "Turn on to see live speed in your system tray"
                style: Theme.bodySmall
                color: Theme.onSurfaceVariant
            }
        }
        Switch {
            id: toggle
            objectName: "meter-switch"
            anchors.verticalCenter: parent.verticalCenter
            checked: card.on
            padding: 0
            Accessible.name: "Tray meter"
            FocusRing { shown: toggle.visualFocus; outset: 3; cornerRadius: 16 }
            onToggled: {
                const want = checked
                // The switch shows the preference: the stored value brings it back in line.
                checked = Qt.binding(function() { return card.on })
                card.toggled(want)
            }
            indicator: Rectangle {
                implicitWidth: 52
                implicitHeight: 32
                radius: 16
                color: toggle.checked ? Theme.switchTrackOn : Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.12)
                border.width: toggle.checked ? 0 : 2
                border.color: Theme.outline
                Behavior on color { ColorAnimation { duration: Theme.pressResponseMs } }
                Rectangle {
                    width: toggle.checked ? 24 : 16
                    height: width
                    radius: width / 2
                    anchors.verticalCenter: parent.verticalCenter
                    x: toggle.checked ? parent.width - width - 4 : 8
                    color: toggle.checked ? Theme.switchThumbOn : Theme.outline
                    Behavior on x { NumberAnimation { duration: Theme.pressResponseMs } }
                }
            }
        }
    }
}
