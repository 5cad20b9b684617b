pragma ComponentBehavior: Bound
import QtQuick
import Velmora

// The range picker's calendar: one month at a time, a first and a last day, days outside
// `earliest`..`latest` disabled. Keys: arrows move, Space picks, Enter picks and, once the
// range is whole, asks to apply; Page Up/Down change the month. Days are "yyyy-MM-dd".
FocusScope {
    id: grid
    property string earliest: ""
    property string latest: ""
    property string first: ""
    property string last: ""
    property string cursor: latest
    signal applyRequested()

    implicitHeight: column.implicitHeight
    focus: true

    function pad(n) { return n < 10 ? "0" + n : "" + n }
    function key(y, m, d) { return y + "-" + pad(m + 1) + "-" + pad(d) }
    function parts(k) { return { y: parseInt(k.substr(0, 4)), m: parseInt(k.substr(5, 2)) - 1, d: parseInt(k.substr(8, 2)) } }
    // Day arithmetic at noon UTC, so no clock change moves a day.
    function addDays(k, n) {
        const p = parts(k)
        const t = new Date(Date.UTC(p.y, p.m, p.d, 12) + n * 86400000)
        return key(t.getUTCFullYear(), t.getUTCMonth(), t.getUTCDate())
    }
    function clampDay(k) { return k < earliest ? earliest : k > latest ? latest : k }
    function pick(k) {
        if (k < earliest || k > latest) return
        if (first === "" || last !== "") {
            first = k
            last = ""
        } else if (k < first) {
            last = first
            first = k
        } else {
            last = k
        }
        cursor = k
    }

    property int shownYear: parts(cursor).y
    property int shownMonth: parts(cursor).m
    onCursorChanged: { shownYear = parts(cursor).y; shownMonth = parts(cursor).m }
    Component.onCompleted: {
        cursor = first !== "" ? first : latest
        forceActiveFocus()
    }

    // The six weeks shown: from the Sunday on or before the month's first day.
    readonly property var days: {
        const lead = new Date(Date.UTC(shownYear, shownMonth, 1)).getUTCDay()
        const out = []
        for (let i = 0; i < 42; ++i) {
            const t = new Date(Date.UTC(shownYear, shownMonth, 1 - lead + i, 12))
            out.push({ k: key(t.getUTCFullYear(), t.getUTCMonth(), t.getUTCDate()), day: t.getUTCDate(),
                       inMonth: t.getUTCMonth() === shownMonth })
        }
        return out
    }

    function moveMonth(n) {
        let y = shownYear, m = shownMonth + n
        while (m < 0) { m += 12; y -= 1 }
        while (m > 11) { m -= 12; y += 1 }
        const p = parts(cursor)
        const days = new Date(Date.UTC(y, m + 1, 0)).getUTCDate()
        cursor = clampDay(key(y, m, Math.min(p.d, days)))
    }

    Keys.onPressed: (event) => {
        switch (event.key) {
        case Qt.Key_Left: cursor = clampDay(addDays(cursor, -1)); break
        case Qt.Key_Right: cursor = clampDay(addDays(cursor, 1)); break
        case Qt.Key_Up: cursor = clampDay(addDays(cursor, -7)); break
        case Qt.Key_Down: cursor = clampDay(addDays(cursor, 7)); break
        case Qt.Key_PageUp: moveMonth(-1); break
        case Qt.Key_PageDown: moveMonth(1); break
        case Qt.Key_Space: pick(cursor); break
        case Qt.Key_Return:
        case Qt.Key_Enter:
            // Completes the range on the cursor's day if needed, then applies it.
            if (first === "" || last === "") pick(cursor)
            if (first !== "" && last !== "") applyRequested()
            break
        default: return
        }
        event.accepted = true
    }

    Column {
        id: column
        width: parent.width
        spacing: 8

        Text {
            textFormat: Text.PlainText
            objectName: "range-summary"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: grid.first === "" ? "Pick the first day"
                : grid.last === "" ? "Pick the last day"
                : grid.first + " \u2013 " + grid.last
            font: TextFit.styled(Theme.labelLarge, { weight: Font.Bold, scale: TextFit.platformScale })
            color: Theme.onSurfaceVariant
        }

        Item {
            width: parent.width
            height: 40
            UsageIconButton {
                objectName: "range-prev-month"
                anchors.left: parent.left
                iconName: "chevron-left"
                tip: "Previous month"
                enabled: grid.key(grid.shownYear, grid.shownMonth, 1) > grid.earliest
                onClicked: grid.moveMonth(-1)
                focusPolicy: Qt.NoFocus
            }
            Text {
                textFormat: Text.PlainText
                objectName: "range-month"
                anchors.centerIn: parent
                text: Qt.locale("en_US").standaloneMonthName(grid.shownMonth) + " " + grid.shownYear
                font: TextFit.styled(Theme.titleSmall, { weight: Font.ExtraBold, scale: TextFit.platformScale })
                color: Theme.onSurface
            }
            UsageIconButton {
                objectName: "range-next-month"
                anchors.right: parent.right
                iconName: "chevron-right"
                tip: "Next month"
                enabled: grid.key(grid.shownYear, grid.shownMonth, 31) < grid.latest
                onClicked: grid.moveMonth(1)
                focusPolicy: Qt.NoFocus
            }
        }

        // English names, weeks from Sunday. Drawn here rather than with the calendar controls:
        // MonthGrid writes a "pressed" property into each bound delegate's context, which Qt
        // refuses (a warning per day, per month shown).
        Row {
            objectName: "range-weekdays"
            width: parent.width
            Repeater {
                model: ["Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"]
                delegate: Text {
                    textFormat: Text.PlainText
                    required property string modelData
                    width: month.cellWidth
                    text: modelData
                    horizontalAlignment: Text.AlignHCenter
                    font: TextFit.styled(Theme.labelSmall, { scale: TextFit.platformScale })
                    color: Theme.onSurfaceVariant
                }
            }
        }

        Grid {
            id: month
            objectName: "range-grid"
            width: parent.width
            columns: 7
            Accessible.role: Accessible.Table
            Accessible.name: "Calendar, " + Qt.locale("en_US").standaloneMonthName(grid.shownMonth) + " " + grid.shownYear
            readonly property real cellWidth: width / 7
            Repeater {
                model: grid.days
                delegate: Item {
                    id: cell
                    required property var modelData
                    readonly property string k: modelData.k
                    readonly property bool inMonth: modelData.inMonth
                    readonly property bool allowed: k >= grid.earliest && k <= grid.latest
                    readonly property bool endpoint: k === grid.first || k === grid.last
                    readonly property bool inside: grid.first !== "" && grid.last !== "" && k > grid.first && k < grid.last
                    objectName: "day-" + k
                    width: month.cellWidth
                    height: 38
                    opacity: inMonth ? 1 : 0.35
                    // A day for assistive technology: its whole date, picked by its press action.
                    Accessible.role: Accessible.Button
                    Accessible.name: {
                        const p = k.split("-")
                        return new Date(Number(p[0]), Number(p[1]) - 1, Number(p[2])).toLocaleDateString(Qt.locale("en_US"), "dddd d MMMM yyyy")
                    }
                    Accessible.checkable: true
                    Accessible.checked: endpoint
                    Accessible.onPressAction: if (cell.allowed) grid.pick(cell.k)
                    Rectangle {
                        anchors.fill: parent
                        anchors.topMargin: 2
                        anchors.bottomMargin: 2
                        visible: cell.inside
                        color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.16)
                    }
                    Rectangle {
                        anchors.centerIn: parent
                        width: 34; height: 34; radius: 17
                        color: cell.endpoint ? Theme.accent : "transparent"
                        border.width: cell.k === grid.cursor && grid.activeFocus ? 2 : 0
                        border.color: Theme.onSurface
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: cell.modelData.day
                        font: TextFit.styled(Theme.bodyMedium, { weight: cell.endpoint ? Font.Bold : Font.Normal, scale: TextFit.platformScale })
                        color: cell.endpoint ? Theme.onFill : cell.allowed ? Theme.onSurface
                             : Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.3)
                    }
                    MouseArea {
                        anchors.fill: parent
                        enabled: cell.allowed
                        cursorShape: cell.allowed ? Qt.PointingHandCursor : Qt.ArrowCursor
                        onClicked: { grid.pick(cell.k); grid.forceActiveFocus() }
                    }
                }
            }
        }
    }
}
