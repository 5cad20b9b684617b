import QtQuick
import Velmora

// The history list's header: the averages card, rising into place when the list's rows come
// in one after another (the narrow presentation). It reads its list for the unit.
Item {
    id: header
    objectName: "history-list-header"
    readonly property HistoryList list: ListView.view as HistoryList
    width: list ? list.width : 0
    height: averages.implicitHeight + 14

    HistoryAverages {
        id: averages
        width: parent.width
        history: App.history
        unit: header.list ? header.list.unit : 0
        property real t: header.list && header.list.entering ? 0 : 1
        opacity: t
        transform: Translate { y: (1 - averages.t) * Theme.historyCardEnterShift * averages.height }
        NumberAnimation on t {
            running: header.list !== null && header.list.entering
            to: 1
            duration: Theme.historyCardEnterMs
            easing.type: Easing.OutCubic
        }
    }
}
