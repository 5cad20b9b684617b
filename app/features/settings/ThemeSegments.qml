import QtQuick
import QtQuick.Controls.Basic
import Velmora

// The theme's three segments. Labels are fitted into a third of the width; when fitting them
// beside an icon would shrink them below 80 % of the user's text size, the icons go.
Row {
    id: segments
    property int mode: Prefs.System
    signal chosen(int mode)

    readonly property var labels: ["System", "Light", "Dark"]
    readonly property var icons: ["monitor", "sun", "moon"]
    readonly property var values: [Prefs.System, Prefs.Light, Prefs.Dark]
    readonly property font labelFont: TextFit.styled(Theme.labelLarge, { weight: Font.Bold })
    readonly property real third: width / 3
    readonly property real iconScale: TextFit.fit(labels, labelFont, third - 50, TextFit.platformScale)
    readonly property bool withIcons: iconScale >= 0.8 * TextFit.platformScale
    readonly property real textScale: withIcons ? iconScale : TextFit.fit(labels, labelFont, third - 24, TextFit.platformScale)

    height: 44
    Repeater {
        model: 3
        delegate: AbstractButton {
            id: seg
            required property int index
            // A segment reads its row: qmllint 6.4 reports any id read across a delegate's edge
            // (it has no way to declare the delegate bound to this file).
            readonly property bool selected: segments.mode === segments.values[index] // qmllint disable unqualified
            objectName: "theme-" + segments.labels[index].toLowerCase() // qmllint disable unqualified
            width: parent ? parent.width / 3 : 0
            height: 44
            checkable: true
            checked: selected
            Accessible.role: Accessible.RadioButton
            Accessible.name: segments.labels[index] // qmllint disable unqualified
            Accessible.checked: selected
            onClicked: {
                checked = Qt.binding(function() { return seg.selected })
                if (!selected) segments.chosen(segments.values[index]) // qmllint disable unqualified
            }
            background: Rectangle {
                radius: 12
                color: seg.selected ? Theme.segmentedSelectedBackground
                                    : (seg.hovered ? Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.04) : "transparent")
                border.width: 1
                border.color: seg.selected ? "transparent" : Theme.outlineVariant
                Behavior on color { ColorAnimation { duration: Theme.hoverFadeMs } }
            }
            FocusRing { shown: seg.visualFocus; outset: 2; cornerRadius: 12 }
            contentItem: Item {
                Row {
                    anchors.centerIn: parent
                    spacing: 8
                    AppIcon {
                        visible: segments.withIcons // qmllint disable unqualified
                        anchors.verticalCenter: parent.verticalCenter
                        width: 18; height: 18; size: 18
                        icon: segments.icons[seg.index] // qmllint disable unqualified
                        color: seg.selected ? Theme.segmentedSelectedText : Theme.segmentedText
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: segments.labels[seg.index] // qmllint disable unqualified
                        color: seg.selected ? Theme.segmentedSelectedText : Theme.segmentedText
                        font: TextFit.styled(segments.labelFont, { pixelSize: Math.max(1, segments.labelFont.pixelSize * segments.textScale) }) // qmllint disable unqualified
                    }
                }
            }
        }
    }
}
