pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Velmora

// The table view: one row per day or month with two byte columns and the total, the totals
// line, sorting by date or total and a switch that hides rows without usage. Four columns
// while their text fits at a scale the model accepts, else date and total with the two
// columns as a small second line. Column widths come from the model.
GlassCard {
    id: card
    objectName: "usage-table-card"
    required property UsageScreenState usage
    // Fixed when the page makes the table: a change of these makes a new table.
    required property int filter
    required property bool split
    padding: 0
    height: column.implicitHeight

    UsageTableModel {
        id: tableModel
        buckets: card.usage.buckets
        filter: card.filter
        split: card.split
        cardWidth: card.width
        // A turn later, once the new rows have played their entrance.
        onContentChanged: placesLater.restart()
    }
    readonly property alias model: tableModel

    readonly property font headerStyle: TextFit.styled(Theme.labelMedium, { weight: Font.ExtraBold })
    readonly property font bodyStyle: Theme.bodyMedium
    readonly property font boldStyle: TextFit.styled(Theme.bodyMedium, { weight: Font.ExtraBold })
    // The count line and the stacked rows' second lines, at the user's text size.
    readonly property font smallStyle: TextFit.styled(Theme.labelMedium, { scale: TextFit.platformScale })
    readonly property real dateW: tableModel.dateWidth
    readonly property real valueW: tableModel.valueWidth
    readonly property real totalW: tableModel.totalWidth
    readonly property real tableScale: {
        const s1 = TextFit.fit(tableModel.labelTexts, bodyStyle, dateW, TextFit.platformScale)
        const s2 = TextFit.fit(tableModel.valueTexts, boldStyle, Math.min(valueW, totalW), TextFit.platformScale)
        const s3 = TextFit.fit([tableModel.firstHeader, tableModel.secondHeader], headerStyle, valueW, TextFit.platformScale)
        const s4 = TextFit.fit(["Date", "Total"], headerStyle, tableModel.sortLabelWidth, TextFit.platformScale)
        return TextFit.minScaler(TextFit.minScaler(s1, s2), TextFit.minScaler(s3, s4))
    }
    readonly property bool fourColumns: tableModel.fitsFourColumns(tableScale, TextFit.platformScale)
    readonly property real scale_: fourColumns ? tableScale : TextFit.platformScale
    // How many places of the table have been filled so far: their lines do not fade in again.
    property int placesShown: 0
    Timer { id: placesLater; interval: 0; onTriggered: card.placesShown = Math.max(card.placesShown, tableModel.rowCount()) }

    function sized(style, s) { return TextFit.styled(style, { pixelSize: Math.max(1, style.pixelSize * s) }) }

    component SortHeader: Item {
        id: sh
        property string label: ""
        property int column: UsageTableModel.Date
        property bool alignEnd: false
        // The table's sorting, and the press that asks for this column.
        property int sortBy: UsageTableModel.Date
        property bool descending: false
        signal sortRequested(int column)
        readonly property bool sorted: sortBy === column
        objectName: "sort-" + (column === UsageTableModel.Date ? "date" : "total")
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight + 4
        Accessible.role: Accessible.ColumnHeader
        Accessible.name: label
        Accessible.onPressAction: sortRequested(column)
        activeFocusOnTab: true
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                event.accepted = true
                sh.sortRequested(sh.column)
            }
        }
        FocusRing { shown: sh.activeFocus; outset: 4; cornerRadius: 6 }
        Rectangle {
            anchors.fill: parent
            anchors.margins: -4
            radius: 6
            color: Theme.onSurface
            opacity: tap.pressed ? 0.1 : 0
        }
        Row {
            id: row
            anchors.verticalCenter: parent.verticalCenter
            anchors.right: sh.alignEnd ? parent.right : undefined
            spacing: 2
            Text {
                textFormat: Text.PlainText
                text: sh.label
                font: card.sized(card.headerStyle, card.scale_)
                color: sh.sorted ? Theme.accent : Theme.onSurfaceVariant
            }
            AppIcon {
                objectName: "sort-arrow"
                visible: sh.sorted
                icon: sh.descending ? "arrow-down" : "arrow-up"
                size: 12; width: 12; height: 12
                strokeWidth: 2.2
                color: Theme.accent
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        MouseArea { id: tap; anchors.fill: parent; anchors.margins: -4; cursorShape: Qt.PointingHandCursor; onClicked: sh.sortRequested(sh.column) }
    }

    Column {
        id: column
        objectName: "usage-table"
        width: parent.width

        // Count, "Hide empty" and its switch.
        Item {
            width: parent.width
            height: 48
            Text {
                textFormat: Text.PlainText
                objectName: "table-count"
                x: 14
                width: (parent.width - 28 - hide.width) / 2
                anchors.verticalCenter: parent.verticalCenter
                text: tableModel.countText
                font: card.smallStyle
                color: Theme.onSurfaceVariant
                maximumLineCount: 1
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 6
            }
            Text {
                textFormat: Text.PlainText
                anchors.right: hide.left
                anchors.rightMargin: 4
                width: (parent.width - 28 - hide.width) / 2
                anchors.verticalCenter: parent.verticalCenter
                horizontalAlignment: Text.AlignRight
                text: "Hide empty"
                font: card.smallStyle
                color: Theme.onSurfaceVariant
                maximumLineCount: 1
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 6
            }
            Switch {
                id: hide
                objectName: "hide-empty"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                scale: 0.8
                padding: 0
                checked: tableModel.hideEmpty
                onToggled: tableModel.hideEmpty = checked
                Accessible.name: "Hide empty"
                FocusRing { shown: hide.visualFocus; outset: 3; cornerRadius: 16 }
                indicator: Rectangle {
                    implicitWidth: 52
                    implicitHeight: 32
                    radius: 16
                    color: hide.checked ? Theme.switchTrackOn : Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.12)
                    border.width: hide.checked ? 0 : 2
                    border.color: Theme.outline
                    Rectangle {
                        width: hide.checked ? 24 : 16
                        height: width
                        radius: width / 2
                        anchors.verticalCenter: parent.verticalCenter
                        x: hide.checked ? parent.width - width - 4 : 8
                        color: hide.checked ? Theme.switchThumbOn : Theme.outline
                        Behavior on x { NumberAnimation { duration: Theme.pressResponseMs } }
                    }
                }
            }
        }

        // Four columns or stacked lines: a new body when that changes.
        Repeater {
            model: card.fourColumns ? [0] : []
            delegate: fourColumnBody
        }
        Repeater {
            model: card.fourColumns ? [] : [0]
            delegate: stackedBody
        }
    }

    readonly property string emptyText: "No usage recorded in this period.\nKeep Velmora running (it can stay in the system tray)."

    Component {
        id: fourColumnBody
        Column {
            required property int modelData
            width: card.width
            // Header line.
            Row {
                x: 14
                width: card.width - 28
                height: headerDate.implicitHeight + 22
                spacing: 6
                SortHeader {
                    id: headerDate
                    sortBy: tableModel.sortBy
                    descending: tableModel.descending
                    onSortRequested: (c) => tableModel.sort(c)
                    width: card.dateW
                    label: "Date"
                    column: UsageTableModel.Date
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    textFormat: Text.PlainText
                    width: card.valueW; horizontalAlignment: Text.AlignRight; anchors.verticalCenter: parent.verticalCenter
                    text: tableModel.firstHeader; font: card.sized(card.headerStyle, card.scale_); color: Theme.onSurfaceVariant
                    elide: Text.ElideRight
                }
                Text {
                    textFormat: Text.PlainText
                    width: card.valueW; horizontalAlignment: Text.AlignRight; anchors.verticalCenter: parent.verticalCenter
                    text: tableModel.secondHeader; font: card.sized(card.headerStyle, card.scale_); color: Theme.onSurfaceVariant
                    elide: Text.ElideRight
                }
                SortHeader {
                    sortBy: tableModel.sortBy
                    descending: tableModel.descending
                    onSortRequested: (c) => tableModel.sort(c)
                    width: card.totalW
                    label: "Total"
                    column: UsageTableModel.Total
                    alignEnd: true
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            Rectangle { width: parent.width; height: 1; color: Theme.hairline }
            Repeater {
                model: tableModel
                delegate: Rectangle {
                    id: line
                    required property string label
                    required property string first
                    required property string second
                    required property string total
                    required property int index
                    objectName: "table-row-" + index
                    width: card.width
                    height: rowContent.height + 22
                    color: index % 2 === 1 ? Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.03) : "transparent"
                    UsageRowEntrance { line: line; order: line.index; play: line.index >= card.placesShown }
                    Row {
                        id: rowContent
                        x: 14; y: 11
                        width: card.width - 28
                        spacing: 6
                        Text {
                            textFormat: Text.PlainText
                            objectName: "row-label"
                            width: card.dateW; text: line.label
                            font: card.sized(card.bodyStyle, card.scale_); color: Theme.onSurface
                            elide: Text.ElideRight; maximumLineCount: 1
                        }
                        Text {
                            textFormat: Text.PlainText
                            width: card.valueW; horizontalAlignment: Text.AlignRight; text: line.first
                            font: card.sized(card.bodyStyle, card.scale_); color: Theme.onSurface
                            fontSizeMode: Text.HorizontalFit; minimumPixelSize: 6
                        }
                        Text {
                            textFormat: Text.PlainText
                            width: card.valueW; horizontalAlignment: Text.AlignRight; text: line.second
                            font: card.sized(card.bodyStyle, card.scale_); color: Theme.onSurface
                            fontSizeMode: Text.HorizontalFit; minimumPixelSize: 6
                        }
                        Text {
                            textFormat: Text.PlainText
                            objectName: "row-total"
                            width: card.totalW; horizontalAlignment: Text.AlignRight; text: line.total
                            font: card.sized(card.boldStyle, card.scale_); color: Theme.onSurface
                            fontSizeMode: Text.HorizontalFit; minimumPixelSize: 6
                        }
                    }
                }
            }
            Text {
                textFormat: Text.PlainText
                objectName: "table-empty"
                visible: tableModel.empty
                width: parent.width
                topPadding: 22; bottomPadding: 22; leftPadding: 14; rightPadding: 14
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: card.emptyText
                font: TextFit.styled(Theme.bodyMedium, { scale: TextFit.platformScale })
                color: Theme.onSurfaceVariant
            }
            Rectangle { width: parent.width; height: 1; color: Theme.hairline }
            Rectangle {
                objectName: "table-totals"
                width: card.width
                height: totals.height + 22
                color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.08)
                radius: 0
                Row {
                    id: totals
                    x: 14; y: 11
                    width: card.width - 28
                    spacing: 6
                    Text { textFormat: Text.PlainText; width: card.dateW; text: "Total"; font: card.sized(card.boldStyle, card.scale_); color: Theme.accent }
                    Text {
                        textFormat: Text.PlainText
                        width: card.valueW; horizontalAlignment: Text.AlignRight; text: tableModel.firstSum
                        font: card.sized(card.boldStyle, card.scale_); color: Theme.onSurface
                        fontSizeMode: Text.HorizontalFit; minimumPixelSize: 6
                    }
                    Text {
                        textFormat: Text.PlainText
                        width: card.valueW; horizontalAlignment: Text.AlignRight; text: tableModel.secondSum
                        font: card.sized(card.boldStyle, card.scale_); color: Theme.onSurface
                        fontSizeMode: Text.HorizontalFit; minimumPixelSize: 6
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "table-grand-total"
                        width: card.totalW; horizontalAlignment: Text.AlignRight; text: tableModel.totalSum
                        font: card.sized(card.boldStyle, card.scale_); color: Theme.accent
                        fontSizeMode: Text.HorizontalFit; minimumPixelSize: 6
                    }
                }
            }
        }
    }

    Component {
        id: stackedBody
        Column {
            required property int modelData
            objectName: "usage-table-stacked"
            width: card.width
            Item {
                width: card.width
                height: stackDate.implicitHeight + 22
                SortHeader {
                    id: stackDate
                    sortBy: tableModel.sortBy
                    descending: tableModel.descending
                    onSortRequested: (c) => tableModel.sort(c)
                    x: 14
                    label: "Date"
                    column: UsageTableModel.Date
                    anchors.verticalCenter: parent.verticalCenter
                }
                SortHeader {
                    sortBy: tableModel.sortBy
                    descending: tableModel.descending
                    onSortRequested: (c) => tableModel.sort(c)
                    anchors.right: parent.right
                    anchors.rightMargin: 14
                    label: "Total"
                    column: UsageTableModel.Total
                    alignEnd: true
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            Rectangle { width: parent.width; height: 1; color: Theme.hairline }
            Repeater {
                model: tableModel
                delegate: Rectangle {
                    id: sline
                    required property string label
                    required property string first
                    required property string second
                    required property string total
                    required property int index
                    objectName: "table-row-" + index
                    width: card.width
                    height: stackContent.height + 22
                    color: index % 2 === 1 ? Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.03) : "transparent"
                    UsageRowEntrance { line: sline; order: sline.index; play: sline.index >= card.placesShown }
                    Column {
                        id: stackContent
                        x: 14; y: 11
                        width: card.width - 28
                        spacing: 2
                        Item {
                            width: parent.width
                            height: Math.max(stackLabel.height, stackTotal.height)
                            WordWrapText {
                                id: stackLabel
                                objectName: "row-label"
                                width: parent.width - stackTotal.width - 6
                                text: sline.label
                                style: card.bodyStyle
                            }
                            Text {
                                id: stackTotal
                                textFormat: Text.PlainText
                                objectName: "row-total"
                                anchors.right: parent.right
                                text: sline.total
                                font: card.sized(card.boldStyle, card.scale_)
                                color: Theme.onSurface
                            }
                        }
                        Flow {
                            width: parent.width
                            spacing: 14
                            Text { textFormat: Text.PlainText; text: tableModel.firstHeader + " " + sline.first; font: card.smallStyle; color: Theme.onSurfaceVariant }
                            Text { textFormat: Text.PlainText; text: tableModel.secondHeader + " " + sline.second; font: card.smallStyle; color: Theme.onSurfaceVariant }
                        }
                    }
                }
            }
            Text {
                textFormat: Text.PlainText
                objectName: "table-empty"
                visible: tableModel.empty
                width: parent.width
                topPadding: 22; bottomPadding: 22; leftPadding: 14; rightPadding: 14
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: card.emptyText
                font: TextFit.styled(Theme.bodyMedium, { scale: TextFit.platformScale })
                color: Theme.onSurfaceVariant
            }
            Rectangle { width: parent.width; height: 1; color: Theme.hairline }
            Rectangle {
                objectName: "table-totals"
                width: card.width
                height: stackTotals.height + 22
                color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.08)
                Column {
                    id: stackTotals
                    x: 14; y: 11
                    width: card.width - 28
                    spacing: 2
                    Item {
                        width: parent.width
                        height: grand.height
                        Text { textFormat: Text.PlainText; text: "Total"; font: card.sized(card.boldStyle, card.scale_); color: Theme.accent }
                        Text { textFormat: Text.PlainText; id: grand; objectName: "table-grand-total"; anchors.right: parent.right; text: tableModel.totalSum; font: card.sized(card.boldStyle, card.scale_); color: Theme.accent }
                    }
                    Flow {
                        width: parent.width
                        spacing: 14
                        Text { textFormat: Text.PlainText; text: tableModel.firstHeader + " " + tableModel.firstSum; font: card.smallStyle; color: Theme.onSurfaceVariant }
                        Text { textFormat: Text.PlainText; text: tableModel.secondHeader + " " + tableModel.secondSum; font: card.smallStyle; color: Theme.onSurfaceVariant }
                    }
                }
            }
        }
    }
}
