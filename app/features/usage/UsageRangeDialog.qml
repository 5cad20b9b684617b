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
    property string first: usage.period === UsagePeriod.Custom ? usage.rangeFirst : ""
    property string last: usage.period === UsagePeriod.Custom ? usage.rangeLast : ""
    readonly property string earliest: usage.earliestPickable
    readonly property string latest: usage.today
    actions: [
        { label: "Apply", value: "apply", primary: true },
        { label: "Cancel", value: null }
    ]
    inlineContent: UsageRangeGrid {
        earliest: picker.earliest
        latest: picker.latest
        first: picker.first
        last: picker.last
        onFirstChanged: picker.first = first
        onLastChanged: picker.last = last
        onApplyRequested: picker.answer("apply")
    }
    onFinished: (value) => {
        if (value === "apply" && first !== "")
            usage.applyCustomDays(first, last !== "" ? last : first)
        destroy(300)
    }
    Component.onCompleted: open()
}
