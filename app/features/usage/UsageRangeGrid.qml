pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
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
            objectName: "range-summary"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: grid.first === "" ? "Pick the first day"
                : grid.last === "" ? "Pick the last day"
                : grid.first + " \u2013 " + grid.last
            font: TextFit.styled(Theme.labelLarge, { weight: Font.Bold })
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
                objectName: "range-month"
                anchors.centerIn: parent
                text: Qt.locale("en_US").standaloneMonthName(grid.shownMonth) + " " + grid.shownYear
                font: TextFit.styled(Theme.titleSmall, { weight: Font.ExtraBold })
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

        // English names, weeks from Sunday. Qt 6.4's type files do not describe QLocale, the
        // type of both views' locale, so qmllint cannot resolve the property.
        DayOfWeekRow {
            width: parent.width
            locale: Qt.locale("en_US") // qmllint disable type
            delegate: Text {
                required property string shortName
                text: shortName.substr(0, 2)
                horizontalAlignment: Text.AlignHCenter
                font: Theme.labelSmall
                color: Theme.onSurfaceVariant
            }
        }

        MonthGrid {
            id: month
            objectName: "range-grid"
            width: parent.width
            month: grid.shownMonth
            year: grid.shownYear
            locale: Qt.locale("en_US") // qmllint disable type
            spacing: 0
            delegate: Item {
                id: cell
                required property int day
                required property int month
                readonly property int year: month === grid.shownMonth ? grid.shownYear
                    : (month === 11 && grid.shownMonth === 0) ? grid.shownYear - 1
                    : (month === 0 && grid.shownMonth === 11) ? grid.shownYear + 1 : grid.shownYear
                readonly property string k: grid.key(year, month, day)
                readonly property bool inMonth: month === grid.shownMonth
                readonly property bool allowed: k >= grid.earliest && k <= grid.latest
                readonly property bool endpoint: k === grid.first || k === grid.last
                readonly property bool inside: grid.first !== "" && grid.last !== "" && k > grid.first && k < grid.last
                objectName: "day-" + k
                implicitHeight: 38
                implicitWidth: 38
                opacity: inMonth ? 1 : 0.35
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
                    anchors.centerIn: parent
                    text: cell.day
                    font: TextFit.styled(Theme.bodyMedium, { weight: cell.endpoint ? Font.Bold : Font.Normal })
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
