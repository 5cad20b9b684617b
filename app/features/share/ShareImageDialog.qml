import QtQuick
import QtQuick.Shapes
import Velmora
import QtQuick.Controls.Basic
import QtQuick.Templates as T

// The share dialog: a preview of the card and Save, Copy, Close and Share. The card and the
// actions live in `share` (C++); this file lays them out. Open it through
// AppDialogs.showShareResult / showShareUsage.
Popup {
    id: dialog
    objectName: "share-dialog"
    property Item backdrop: null
    property real t: 0
    readonly property alias share: share
    signal finished()
    readonly property FocusReturn focusReturn: FocusReturn { popup: dialog }

    ShareImage {
        id: share
        onCloseRequested: dialog.close()
    }

    // Kept 20 from the window's sides and 24 from its top and bottom.
    readonly property real roomWidth: parent ? parent.width : 400
    readonly property real roomHeight: parent ? parent.height : 600
    readonly property real maxWidth: Math.max(0, roomWidth - 40)
    readonly property real maxHeight: Math.max(0, roomHeight - 48)
    // The preview: at most the card's width, and at most the window's height less 220,
    // kept between 200 and 600.
    readonly property real previewMaxHeight: Math.min(600, Math.max(200, roomHeight - 220))
    readonly property real innerWidth: Math.max(0, width - 48)

    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 0
    width: Math.min(440 + 48, maxWidth)
    height: Math.min(body.implicitHeight + 48, maxHeight)
    x: Math.round((roomWidth - width) / 2)
    y: Math.round((roomHeight - height) / 2)

    onOpened: share.shown = true
    onClosed: {
        share.shown = false
        finished()
    }

    // The barrier is a component the overlay makes in this file's context; qmllint 6.4 reports
    // any id read across a component's edge (it has no way to declare the binding sound).
    T.Overlay.modal: DialogBackdrop { backdrop: dialog.backdrop; t: dialog.t } // qmllint disable unqualified

    enter: Transition {
        ParallelAnimation {
            NumberAnimation { property: "t"; from: 0; to: 1; duration: Theme.dialogTransitionMs; easing.type: Easing.OutCubic }
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Theme.dialogTransitionMs }
            NumberAnimation { property: "scale"; from: 0.9; to: 1; duration: Theme.dialogTransitionMs; easing.type: Easing.OutBack }
        }
    }
    exit: Transition {
        ParallelAnimation {
            NumberAnimation { property: "t"; from: 1; to: 0; duration: 200 }
            NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 200 }
        }
    }

    background: Rectangle {
        radius: Theme.dialogRadius
        color: Theme.dark ? Theme.surfaceContainerHigh : "white"
        border.width: 1
        border.color: Theme.hairline
    }

    // Named parts inside the content make it built with the popup rather than deferred; no
    // style replaces this content, so nothing is lost.
    contentItem: Flickable { // qmllint disable deferred-property-id
        id: scroller
        clip: true
        contentHeight: body.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: scroller.contentHeight > scroller.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }
        Column {
            id: body
            x: 24
            y: 24
            width: dialog.innerWidth
            spacing: 0
            Text {
                textFormat: Text.PlainText
                objectName: "share-title"
                width: parent.width
                text: share.title
                font: TextFit.styled(Theme.titleLarge, { scale: TextFit.platformScale })
                color: Theme.onSurface
                wrapMode: Text.Wrap
            }
            Item { width: 1; height: 14 }
            SharePreview {
                id: preview
                objectName: "share-preview"
                source: share
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(360, parent.width, dialog.previewMaxHeight * 360 / 450)
                height: width * 450 / 360
                radius: 20
            }
            Item { width: 1; height: 12 }
            Item {
                id: actions
                objectName: "share-actions"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(440, parent.width)
                readonly property bool wrapped: leftGroup.implicitWidth + rightGroup.implicitWidth > width
                height: wrapped ? leftGroup.implicitHeight + 4 + rightGroup.implicitHeight
                                : Math.max(leftGroup.implicitHeight, rightGroup.implicitHeight)
                Row {
                    id: leftGroup
                    spacing: 4
                    anchors.left: parent.left
                    ShareAction {
                        objectName: "save-image"
                        text: "Save"
                        iconName: "image-down"
                        running: share.busy === "save"
                        enabled: share.busy === ""
                        onClicked: share.start("save", null)
                    }
                    ShareAction {
                        objectName: "copy-image"
                        text: "Copy"
                        iconName: "copy"
                        running: share.busy === "copy"
                        enabled: share.busy === ""
                        onClicked: share.start("copy", null)
                    }
                }
                Row {
                    id: rightGroup
                    spacing: 8
                    anchors.right: parent.right
                    y: actions.wrapped ? leftGroup.implicitHeight + 4 : 0
                    ShareAction {
                        objectName: "share-close"
                        text: "Close"
                        onClicked: dialog.close()
                    }
                    ShareAction {
                        id: shareButton
                        objectName: "share-image"
                        text: "Share"
                        iconName: "share-2"
                        filled: true
                        running: share.busy === "share"
                        enabled: share.busy === ""
                        onClicked: share.start("share", shareButton)
                    }
                }
            }
        }
    }
}
