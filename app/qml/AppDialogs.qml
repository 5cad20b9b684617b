pragma Singleton
import QtQuick

// showAppDialog / showConfirmDialog: open the app's dialog over the window of `context` and
// answer through a Promise (the pressed action's value, or null when dismissed).
QtObject {
    // Made at first use: a singleton that named the dialog type directly would depend on its
    // own module while that module is being loaded.
    property Component dialogComponent: null
    readonly property string dialogUrl: "qrc:/qt/qml/Velmora/AppDialog.qml"
    readonly property string shareUrl: "qrc:/qt/qml/Velmora/ShareImageDialog.qml"

    // The dialogs' types, and the modules they import, resolved on the QML loader thread while
    // the program is idle after start: a first open then only makes the objects.
    function prepare() {
        if (!dialogComponent) dialogComponent = Qt.createComponent(dialogUrl, Component.Asynchronous)
        if (!shareComponent) shareComponent = Qt.createComponent(shareUrl, Component.Asynchronous)
    }
    // A component ready to make objects: one still loading is finished at once.
    function readied(component, url) {
        return component && component.status !== Component.Loading ? component : Qt.createComponent(url)
    }

    function showAppDialog(context, options) {
        const win = context && context.Window ? context.Window.window : null
        const host = win ? win.contentItem : context
        dialogComponent = readied(dialogComponent, dialogUrl)
        if (dialogComponent.status !== Component.Ready) console.warn("AppDialog: " + dialogComponent.errorString())
        const dlg = dialogComponent.createObject(host, {
            parent: host,
            icon: options.icon || "info",
            title: options.title || "",
            message: options.message || "",
            content: options.content || null,
            actions: options.actions || [],
            destructive: !!options.destructive,
            backdrop: win ? win.contentItem : null
        })
        return new Promise(function(resolve) {
            dlg.finished.connect(function(value) {
                resolve(value)
                dlg.destroy(300)
            })
            dlg.open()
        })
    }

    function showConfirmDialog(context, title, message, confirmLabel, icon, destructive) {
        return showAppDialog(context, {
            title: title, message: message, icon: icon, destructive: !!destructive,
            actions: [
                { label: confirmLabel, value: true, primary: true, destructive: !!destructive },
                { label: "Cancel", value: false, primary: false, destructive: false }
            ]
        }).then(function(v) { return v === true })
    }

    // The share dialog for a speed test result (`result` as the history and speed test
    // controllers give it, `unit` the test unit) and for a usage period (`buckets` the usage
    // page's list as it holds it, `filter` a NetFilter value). Each answers a Promise that
    // settles when the dialog has closed.
    property Component shareComponent: null

    function openShare(context, fill) {
        const win = context && context.Window ? context.Window.window : null
        const host = win ? win.contentItem : context
        shareComponent = readied(shareComponent, shareUrl)
        if (shareComponent.status !== Component.Ready) {
            console.warn("ShareImageDialog: " + shareComponent.errorString())
            return Promise.resolve(null)
        }
        const dlg = shareComponent.createObject(host, { parent: host, backdrop: win ? win.contentItem : null })
        if (!fill(dlg.share)) {
            dlg.destroy()
            return Promise.resolve(null)
        }
        return new Promise(function(resolve) {
            dlg.finished.connect(function() {
                resolve(null)
                dlg.destroy(300)
            })
            dlg.open()
        })
    }

    function showShareResult(context, result, unit) {
        return openShare(context, function(share) {
            share.setResult(result, unit)
            return true
        })
    }

    function showShareUsage(context, buckets, filter, byMonth, split, title) {
        return openShare(context, function(share) {
            return share.setUsage(buckets, filter, !!byMonth, !!split, title || "")
        })
    }
}
