import QtQuick
import Velmora
import QtQuick.Controls.Basic
import QtQuick.Templates as T

// The app's one dialog: a centred card over the blurred, dimmed page, with an icon in a tinted
// circle, title, optional message and content, and a column of full-width buttons. Use it
// through AppDialogs.showAppDialog / showConfirmDialog.
Popup {
    id: dialog
    objectName: "app-dialog"
    property string icon: "info"
    property string title: ""
    property string message: ""
    property Component content: null
    // Content written inside a dialog's own file and made with it, so that it may read that
    // file's ids (a `content` component is made by the loader below and may not).
    property Item inlineContent: null
    readonly property bool hasContent: dialog.content !== null || dialog.inlineContent !== null
    property var actions: []          // [{ label, value, primary, destructive }]
    property bool destructive: false
    property real textScale: TextFit.platformScale
    // The open-ness of the route: 0 closed, 1 open; drives blur, fade and scale.
    property real t: 0
    property var result: null
    property bool answered: false
    // The page behind, blurred while the dialog is open.
    property Item backdrop: null
    signal finished(var value)
    readonly property FocusReturn focusReturn: FocusReturn { popup: dialog }

    readonly property color tint: destructive ? Theme.error : Theme.accentText
    readonly property real roomHeight: (parent ? parent.height : 0) - 32
    readonly property bool showIcon: DialogRules.showsIcon(roomHeight, textScale, hasContent)

    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    padding: 0
    readonly property real roomWidth: parent ? parent.width : 400
    readonly property real roomHeightAll: parent ? parent.height : 600
    x: Math.round((roomWidth - width) / 2)
    y: Math.round((roomHeightAll - height) / 2)
    width: Math.min(400, roomWidth - 48)
    height: Math.min(implicitHeight, roomHeightAll - 32)
    implicitHeight: card.implicitHeight

    // The barrier is a component the overlay makes in this file's context; qmllint 6.4 reports
    // any id read across a component's edge (it has no way to declare the binding sound).
    T.Overlay.modal: DialogBackdrop { backdrop: dialog.backdrop; t: dialog.t } // qmllint disable unqualified

    enter: Transition {
        ParallelAnimation {
            // t is the transition value itself: the blur and the dim follow it linearly.
            NumberAnimation { property: "t"; from: 0; to: 1; duration: Theme.dialogTransitionMs }
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Theme.dialogTransitionMs }
            // ease-out-back
            NumberAnimation { property: "scale"; from: 0.9; to: 1; duration: Theme.dialogTransitionMs
                              easing.type: Easing.BezierSpline; easing.bezierCurve: [0.175, 0.885, 0.32, 1.275, 1, 1] }
        }
    }
    exit: Transition {
        ParallelAnimation {
            NumberAnimation { property: "t"; from: 1; to: 0; duration: Theme.dialogTransitionMs }
            NumberAnimation { property: "opacity"; from: 1; to: 0; duration: Theme.dialogTransitionMs }
            // ease-in
            NumberAnimation { property: "scale"; from: 1; to: 0.9; duration: Theme.dialogTransitionMs
                              easing.type: Easing.BezierSpline; easing.bezierCurve: [0.42, 0, 1, 1, 1, 1] }
        }
    }

    function answer(value) {
        if (answered) return
        answered = true
        result = value
        close()
    }
    onClosed: {
        if (!answered) { answered = true; result = null }
        finished(result)
    }

    background: Rectangle {
        radius: 28
        color: Theme.dark ? Theme.surfaceContainerHigh : "white"
        border.width: 1
        border.color: Theme.hairline
    }

    // Named parts inside the content make it built with the popup rather than deferred; no
    // style replaces this content, so nothing is lost.
    contentItem: Item { // qmllint disable deferred-property-id
        id: card
        implicitHeight: scroller.contentHeight + buttons.implicitHeight
        clip: true
        Flickable {
            id: scroller
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: Math.max(0, parent.height - buttons.implicitHeight)
            contentHeight: body.implicitHeight + 28
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar { policy: scroller.contentHeight > scroller.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }
            Column {
                id: body
                x: 24; y: 28
                width: scroller.width - 48
                spacing: 0
                Rectangle {
                    objectName: "dialog-icon"
                    visible: dialog.showIcon
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 64; height: 64; radius: 32
                    color: Theme.alpha(dialog.tint, 0.12)
                    border.width: 1.5
                    border.color: Theme.alpha(dialog.tint, 0.25)
                    AppIcon { anchors.centerIn: parent; icon: dialog.icon; size: 28; strokeWidth: 2.0; color: dialog.tint }
                }
                Item { width: 1; height: 18; visible: dialog.showIcon }
                WordWrapText {
                    objectName: "dialog-title"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: dialog.title
                    style: TextFit.styled(Theme.titleLarge, { weight: Font.Bold })
                }
                Item { width: 1; height: 8; visible: dialog.message !== "" }
                WordWrapText {
                    objectName: "dialog-message"
                    visible: dialog.message !== ""
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: dialog.message
                    style: Theme.bodyMedium
                    color: Theme.onSurfaceVariant
                    lineHeight: 1.45
                }
                Item { width: 1; height: 20; visible: dialog.hasContent }
                Loader { width: parent.width; sourceComponent: dialog.content; active: dialog.content !== null }
                Item {
                    id: inlineSlot
                    width: parent.width
                    height: dialog.inlineContent ? dialog.inlineContent.implicitHeight : 0
                    visible: dialog.inlineContent !== null
                    children: dialog.inlineContent ? [dialog.inlineContent] : []
                    Binding { target: dialog.inlineContent; property: "width"; value: inlineSlot.width; when: dialog.inlineContent !== null }
                }
            }
        }
        Column {
            id: buttons
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            topPadding: 24
            bottomPadding: 16
            leftPadding: 24
            rightPadding: 24
            Repeater {
                model: dialog.actions
                delegate: Item {
                    id: action
                    required property var modelData
                    width: parent ? parent.width - 48 : 0
                    height: 54
                    Button {
                        id: button
                        objectName: "dialog-" + action.modelData.label
                        width: parent.width
                        height: 50
                        text: action.modelData.label
                        readonly property bool primary: !!action.modelData.primary
                        readonly property bool danger: primary && !!action.modelData.destructive
                        // A row answers its dialog: qmllint 6.4 reports any id read across a
                        // delegate's edge (it has no way to declare the delegate bound here).
                        onClicked: dialog.answer(action.modelData.value) // qmllint disable unqualified
                        contentItem: Text {
                            textFormat: Text.PlainText
                            text: button.text
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            font: TextFit.styled(Theme.titleSmall, { weight: (button.primary) ? Font.Bold : Font.Normal, scale: TextFit.platformScale })
                            color: button.danger ? Theme.onError
                                 : button.primary ? Theme.onFill : Theme.onSurfaceVariant
                            elide: Text.ElideRight
                        }
                        background: Rectangle {
                            radius: 16
                            color: button.danger ? Theme.error
                                 : button.primary ? Theme.fill
                                 : (button.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.08) : "transparent")
                        }
                        FocusRing { shown: button.visualFocus; outset: 3; cornerRadius: 16 }
                    }
                }
            }
        }
    }
}
