/*
 * GoogleTest finds these overloads by argument-dependent lookup when an assertion fails, which is
 * why they sit in Qt's own namespace.
 */
#pragma once
// Readable GoogleTest output for Qt values.
#include <QByteArray>
#include <QColor>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QByteArray& b, std::ostream* os) { *os << '"' << b.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
  *os << '[';
  for (qsizetype k = 0; k < l.size(); ++k) *os << (k ? ", " : "") << '"' << l[k].toStdString() << '"';
  *os << ']';
}
// HexArgb keeps alpha visible.
inline void PrintTo(const QColor& c, std::ostream* os) { *os << c.name(QColor::HexArgb).toStdString(); }
// The type name tells apart values with the same text: int(1) against QString(1).
inline void PrintTo(const QVariant& v, std::ostream* os) {
  *os << v.typeName() << '(' << v.toString().toStdString() << ')';
}
QT_END_NAMESPACE
