import QtQuick
import Velmora

// A small determinate ring: a faint full circle and an arc in the accent colour for `value`.
Canvas {
    id: ring
    property real value: 0
    property color color: Theme.accent
    property color track: Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.12)
    Accessible.role: Accessible.ProgressBar
    Accessible.name: Math.floor(Math.max(0, Math.min(1, value)) * 100) + "%"
    onValueChanged: requestPaint()
    onColorChanged: requestPaint()
    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        const r = Math.min(width, height) / 2 - 1.5
        ctx.lineWidth = 3
        ctx.strokeStyle = track
        ctx.beginPath()
        ctx.arc(width / 2, height / 2, r, 0, 2 * Math.PI)
        ctx.stroke()
        ctx.strokeStyle = color
        ctx.lineCap = "round"
        ctx.beginPath()
        ctx.arc(width / 2, height / 2, r, -Math.PI / 2, -Math.PI / 2 + 2 * Math.PI * Math.max(0, Math.min(1, value)))
        ctx.stroke()
    }
}
