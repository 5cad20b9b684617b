import QtQuick
import Velmora
import QtQuick.Controls.Basic

// The narrow layout's bottom navigation bar: five destinations, labels always shown at one
// common scale that lets every label fit its fifth of the width.
Rectangle {
    id: bar
    objectName: "bottom-nav"
    required property Item shell
    height: Theme.navBarHeight
    color: Theme.dark ? Theme.surfaceContainer : "white"

    readonly property font labelStyle: Qt.font({ family: "Manrope", pixelSize: 12, weight: Font.Bold })
    readonly property real labelScale: TextFit.fit(shell.destinations.map(d => d.label), labelStyle,
                                                   (shell.Window.window ? shell.Window.window.width : width) / 5 - 8)

    Row {
        anchors.fill: parent
        Repeater {
            model: bar.shell.destinations
            delegate: ItemDelegate {
                id: dest
                required property var modelData
                required property int index
                readonly property bool selected: bar.shell.currentIndex === index
                readonly property color tone: selected ? Theme.accentText : Theme.onSurfaceVariant
                width: bar.width / 5
                height: bar.height
                padding: 0
                focusPolicy: Qt.TabFocus
                onClicked: bar.shell.select(index)
                Accessible.name: modelData.title
                background: null
                contentItem: Item {
                    Rectangle {
                        id: indicator
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: 12
                        width: 64; height: 32; radius: 16
                        color: dest.selected
                               ? Theme.navIndicator
                               : "transparent"
                        border.width: dest.visualFocus ? 2.5 : 0
                        border.color: Theme.onSurface
                        AppIcon {
                            anchors.centerIn: parent
                            icon: dest.modelData.icon
                            size: 24
                            strokeWidth: dest.selected ? 2.4 : 1.8
                            color: dest.tone
                            NavBadge { visible: !dest.selected && bar.shell.badgeFor(dest.index); x: 17; y: -1 }
                        }
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.top: indicator.bottom
                        anchors.topMargin: 4
                        text: dest.modelData.label
                        color: dest.tone
                        font.family: "Manrope"
                        font.pixelSize: 12 * bar.labelScale
                        font.weight: dest.selected ? Font.Bold : Font.Medium
                    }
                }
            }
        }
    }
}
