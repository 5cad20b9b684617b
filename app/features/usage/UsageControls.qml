pragma ComponentBehavior: Bound
import QtQuick
import Velmora

// The usage page's controls: the period chips, the period navigator and, while mobile data is
// told apart, the network filter chips.
Column {
    id: controls
    required property UsageScreenState usage
    signal pickCustom()
    spacing: 12

    // Period chips: four of equal width, 8 apart, one shared text scale.
    Row {
        id: periods
        width: parent.width
        spacing: 8
        readonly property var names: ["Week", "Month", "Year", "Custom"]
        readonly property var keys: ["week", "month", "year", "custom"]
        readonly property var values: [UsagePeriod.Week, UsagePeriod.Month, UsagePeriod.Year, UsagePeriod.Custom]
        readonly property real chipWidth: (width - 24) / 4
        readonly property real textScale: TextFit.fit(names, TextFit.styled(Theme.labelLarge, { weight: Font.Bold }),
                                                      chipWidth - 18, TextFit.platformScale)
        Repeater {
            model: 4
            delegate: UsageChip {
                required property int index
                readonly property int period: periods.values[index]
                objectName: "period-" + periods.keys[index]
                width: periods.chipWidth
                label: periods.names[index]
                selected: controls.usage.period === period
                textScale: periods.textScale
                onClicked: period === UsagePeriod.Custom ? controls.pickCustom() : controls.usage.choosePeriod(period)
            }
        }
    }

    // Period navigator.
    GlassCard {
        width: parent.width
        height: 56
        padding: 8
        readonly property bool custom: controls.usage.period === UsagePeriod.Custom
        Item {
            anchors.fill: parent
            UsageIconButton {
                id: prev
                objectName: "period-prev"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                iconName: "chevron-left"
                tip: "Previous"
                enabled: controls.usage.period !== UsagePeriod.Custom
                onClicked: controls.usage.step(-1)
            }
            Item {
                id: middle
                objectName: "period-title-area"
                anchors.left: prev.right
                anchors.right: next.left
                anchors.margins: 4
                height: parent.height
                readonly property bool tappable: controls.usage.period === UsagePeriod.Custom
                Accessible.role: tappable ? Accessible.Button : Accessible.StaticText
                Accessible.name: controls.usage.title
                Accessible.onPressAction: if (tappable) controls.pickCustom()
                activeFocusOnTab: tappable
                Keys.onPressed: (event) => {
                    if (middle.tappable && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                                            || event.key === Qt.Key_Space)) {
                        event.accepted = true
                        controls.pickCustom()
                    }
                }
                FocusRing { shown: middle.activeFocus; outset: 0; cornerRadius: 12 }
                Rectangle {
                    anchors.fill: parent
                    radius: 12
                    color: Theme.onSurface
                    opacity: middle.tappable && titleTap.pressed ? 0.1 : middle.tappable && titleTap.containsMouse ? 0.04 : 0
                }
                Row {
                    id: titleRow
                    anchors.centerIn: parent
                    spacing: 8
                    width: Math.min(implicitWidth, middle.width - 8)
                    AppIcon {
                        icon: "calendar"
                        size: 18; width: 18; height: 18
                        strokeWidth: 2
                        color: Theme.accent
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Item {
                        width: Math.min(titleText.implicitWidth, middle.width - 34)
                        height: titleText.implicitHeight
                        anchors.verticalCenter: parent.verticalCenter
                        Text {
                            id: titleText
                            textFormat: Text.PlainText
                            objectName: "period-title"
                            width: parent.width
                            text: controls.usage.title
                            font: TextFit.styled(Theme.titleSmall, { weight: Font.ExtraBold, scale: TextFit.platformScale })
                            color: Theme.onSurface
                            maximumLineCount: 1
                            fontSizeMode: Text.HorizontalFit
                            minimumPixelSize: 8
                            horizontalAlignment: Text.AlignHCenter
                            // A new title fades in where the old one was.
                            onTextChanged: titleFade.restart()
                            NumberAnimation { id: titleFade; target: titleText; property: "opacity"; from: 0; to: 1; duration: 250 }
                        }
                    }
                }
                MouseArea {
                    id: titleTap
                    anchors.fill: parent
                    enabled: middle.tappable
                    hoverEnabled: true
                    cursorShape: middle.tappable ? Qt.PointingHandCursor : Qt.ArrowCursor
                    onClicked: controls.pickCustom()
                }
            }
            UsageIconButton {
                id: next
                objectName: "period-next"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                iconName: "chevron-right"
                tip: "Next"
                enabled: controls.usage.canGoNext
                onClicked: controls.usage.step(1)
            }
        }
    }

    // Network filter chips, only while mobile data is told apart.
    Flow {
        id: filters
        objectName: "net-filters"
        width: parent.width
        spacing: 8
        visible: controls.usage.split
        Repeater {
            model: [
                { key: "all", filter: NetFilter.All, label: "All", icon: "", upload: false },
                { key: "mobile", filter: NetFilter.Mobile, label: "Mobile", icon: TextFit.networkIcon("mobile"), upload: false },
                { key: "wifi", filter: NetFilter.Wifi, label: "Wi\u2011Fi & Ethernet", icon: "wifi", upload: true }
            ]
            delegate: UsageChip {
                required property var modelData
                objectName: "net-" + modelData.key
                label: modelData.label
                icon: modelData.icon
                tint: modelData.upload ? Theme.upload : Theme.accent
                selectedText: modelData.upload ? Theme.uploadText : Theme.accentText
                selected: controls.usage.effectiveFilter === modelData.filter
                onClicked: controls.usage.filter = modelData.filter
            }
        }
    }
}
