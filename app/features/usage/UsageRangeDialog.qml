import QtQuick
import Velmora

// The custom range picker: the calendar in the app's dialog, opening with the page's custom
// range when it shows one. It opens itself once made and leaves when answered; "Apply" with a
// first day sets the page's custom range (one day when no last day was picked).
AppDialog {
    id: picker
    objectName: "range-picker"
    required property UsageScreenState usage
    icon: "calendar-range"
    title: "Select dates"
    property string first: usage.period === 3 ? usage.rangeFirst : ""
    property string last: usage.period === 3 ? usage.rangeLast : ""
    readonly property string earliest: usage.earliestPickable
    readonly property string latest: usage.today
    actions: [
        { label: "Apply", value: "apply", primary: true },
        { label: "Cancel", value: null }
    ]
    // The dialog's own loader makes the calendar in this file's context, and a loaded component
    // can be handed nothing else; qmllint 6.4 reports any id read across a component's edge.
    content: Component {
        UsageRangeGrid {
            earliest: picker.earliest // qmllint disable unqualified
            latest: picker.latest // qmllint disable unqualified
            first: picker.first // qmllint disable unqualified
            last: picker.last // qmllint disable unqualified
            onFirstChanged: picker.first = first // qmllint disable unqualified
            onLastChanged: picker.last = last // qmllint disable unqualified
            onApplyRequested: picker.answer("apply") // qmllint disable unqualified
        }
    }
    onFinished: (value) => {
        if (value === "apply" && first !== "")
            usage.applyCustomDays(first, last !== "" ? last : first)
        destroy(300)
    }
    Component.onCompleted: open()
}
