pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Velmora

// The data usage page: a week, a month, a year or a custom range of days, its summary, and
// a bar chart or a table of its days or months. The state object does the work; this file
// lays it out.
Item {
    id: page
    property string title: "Data Usage"

    UsageScreenState {
        id: usageState
        objectName: "usage-state"
        active: scope.tickersEnabled
    }
    readonly property alias usage: usageState

    readonly property real winW: Window.window ? Window.window.width : width
    readonly property real winH: Window.window ? Window.window.height : height
    readonly property bool roomy: LayoutRules.isRoomyLayout(winW, winH)
    readonly property var pad: LayoutRules.pagePadding(winW, winH)
    readonly property real available: width - pad.left - pad.right
    readonly property bool twoColumns: roomy && LayoutRules.fitsTwoColumns(available, TextFit.platformScale)
    readonly property real chartHeight: !roomy ? LayoutRules.usageChartCompactHeight : twoColumns ? LayoutRules.usageChartTwoColumnHeight : LayoutRules.usageChartRoomyHeight

    function share() {
        AppDialogs.showShareUsage(page, usageState.buckets, usageState.effectiveFilter, usageState.groupByMonth, usageState.split, usageState.title)
    }

    function pickCustom() {
        const room = Window.window ? Window.window.contentItem : page
        pickerComponent.createObject(room, { usage: usageState, backdrop: Window.window ? room : null })
    }

    Component {
        id: pickerComponent
        UsageRangeDialog {}
    }

    AnimationScope {
        id: scope
        objectName: "usage-page"
        anchors.fill: parent
        active: true

        Flickable {
            id: flick
            objectName: "usage-scroll"
            anchors.fill: parent
            contentWidth: width
            contentHeight: body.height + page.pad.top + page.pad.bottom
            boundsBehavior: page.roomy ? Flickable.StopAtBounds : Flickable.DragOverBounds
            clip: true
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

            Column {
                id: body
                x: page.pad.left
                y: page.pad.top
                width: page.available
                spacing: 16

                // Header: title, share, chart or table.
                Item {
                    width: parent.width
                    height: Math.max(heading.height, viewToggle.height)
                    WordWrapText {
                        id: heading
                        width: parent.width - shareButton.width - viewToggle.width - 16
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Data Usage"
                        style: Theme.headlineMedium
                        Accessible.ignored: true
                        PageHeading { text: parent.text }
                    }
                    UsageIconButton {
                        id: shareButton
                        objectName: "share-usage"
                        anchors.right: viewToggle.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        iconName: "share-2"
                        iconSize: 20
                        tip: "Share"
                        enabled: !usageState.loading && usageState.bucketCount > 0
                        onClicked: page.share()
                    }
                    Item {
                        id: viewToggle
                        objectName: "view-toggle"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        width: segments.width
                        height: segments.height
                        // The outline of both segments and the line between them.
                        Rectangle {
                            z: 1
                            anchors.fill: parent
                            radius: 18
                            color: "transparent"
                            border.width: 1
                            border.color: Theme.outlineVariant
                            Rectangle {
                                x: segments.children.length > 0 ? segments.children[0].width : 0
                                width: 1
                                height: parent.height
                                color: Theme.outlineVariant
                            }
                        }
                    Row {
                        id: segments
                        Repeater {
                            model: [{ label: "Chart", icon: "chart-column", view: UsageView.Chart }, { label: "Table", icon: "table", view: UsageView.Table }]
                            delegate: AbstractButton {
                                id: seg
                                required property var modelData
                                required property int index
                                objectName: "view-" + modelData.label.toLowerCase()
                                readonly property bool selected: usageState.view === modelData.view
                                implicitHeight: 36
                                implicitWidth: contentItem.implicitWidth + 24
                                checkable: false
                                Accessible.role: Accessible.RadioButton
                                Accessible.name: modelData.label
                                Accessible.checked: selected
                                onClicked: usageState.view = seg.modelData.view
                                background: Item {
                                    // The selected segment's tint, square where the two meet.
                                    clip: true
                                    Rectangle {
                                        width: parent.width + 18
                                        height: parent.height
                                        x: seg.index === 0 ? 0 : -18
                                        radius: 18
                                        color: seg.selected ? Theme.segmentedSelectedBackground
                                             : seg.hovered ? Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.05) : "transparent"
                                    }
                                }
                                contentItem: SegmentFace {
                                    icon: seg.modelData.icon
                                    label: seg.modelData.label
                                    selected: seg.selected
                                }
                                FocusRing { z: 2; shown: seg.visualFocus; outset: 2; cornerRadius: 18 }
                            }
                        }
                    }
                    }
                }

                // One column: controls, summary, content. Two columns: controls and summary on
                // the left, the content on the right.
                Row {
                    width: parent.width
                    spacing: page.twoColumns ? LayoutRules.usageColumnGap : 0
                    readonly property real leftWidth: page.twoColumns ? LayoutRules.usageLeftColumnWidth(page.available) : width
                    Column {
                        id: left
                        width: parent.leftWidth
                        spacing: 16
                        UsageControls {
                            width: parent.width
                            usage: usageState
                            onPickCustom: page.pickCustom()
                        }
                        UsageSummaryCard {
                            width: parent.width
                            usage: usageState
                        }
                    }
                    // The right column: the content area's place in two columns (a column, so
                    // that it places the area at its top whatever the area's place before).
                    Column {
                        id: right
                        width: parent.width - left.width - parent.spacing
                        height: page.twoColumns ? content.height : 0
                    }
                }
                // Below the summary in one column, on the right in two.
                UsageContentArea {
                    id: content
                    parent: page.twoColumns ? right : left
                    width: parent.width
                    usage: usageState
                    chartHeight: page.chartHeight
                    spinning: scope.tickersEnabled
                }
            }
        }

        PullToRefresh {
            id: puller
            objectName: "usage-pull"
            flickable: flick
            enabled: !page.roomy
            visible: !page.roomy
            onRefresh: usageState.reload()
            Connections {
                target: usageState
                function onLoadingChanged() { if (!usageState.loading) puller.done() }
                function onFailedChanged() { if (usageState.failed) puller.done() }
            }
        }
    }

    // A view segment's icon and label, centred; as wide as they are.
    component SegmentFace: Item {
        id: face
        property string icon
        property string label
        property bool selected: false
        implicitWidth: faceRow.implicitWidth
        Row {
            id: faceRow
            anchors.centerIn: parent
            spacing: 6
            AppIcon {
                icon: face.icon
                size: 18; width: 18; height: 18
                strokeWidth: 2
                color: face.selected ? Theme.segmentedSelectedText : Theme.segmentedText
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                textFormat: Text.PlainText
                text: face.label
                font: TextFit.styled(Theme.labelLarge, { weight: Font.Bold, scale: TextFit.platformScale })
                color: face.selected ? Theme.segmentedSelectedText : Theme.segmentedText
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
