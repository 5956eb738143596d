#include "mathbox/PictureSvg.h"

#include <QString>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

namespace {

// A reference that stays inside the picture: a fragment of it, or data it carries (a data: URI
// with its comma, spelt as the renderer knows it, so that it is never taken for a file name).
bool IsInside(QStringView target) {
    target = target.trimmed();
    if (target.size() >= 2 && (target.front() == u'"' || target.front() == u'\'') &&
        target.back() == target.front())
        target = target.mid(1, target.size() - 2).trimmed();
    return target.startsWith(u'#') || (target.startsWith(u"data:") && target.contains(u','));
}

// Every url(...) that leaves the picture becomes none, which paints nothing.
QString WithoutOutsideUrls(const QString& text) {
    QString out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(u"url(", from, Qt::CaseInsensitive);
        if (at < 0) break;
        const qsizetype close = text.indexOf(u')', at + 4);
        const qsizetype end = close < 0 ? text.size() : close + 1;
        out += QStringView(text).mid(from, at - from);
        const QStringView target =
            QStringView(text).mid(at + 4, (close < 0 ? end : close) - at - 4);
        if (close >= 0 && IsInside(target))
            out += QStringView(text).mid(at, end - at);
        else
            out += u"none";
        from = end;
    }
    out += QStringView(text).mid(from);
    return out;
}

// A style sheet that imports nothing: each @import rule goes, up to its semicolon.
QString StyleSheet(const QString& text) {
    QString out = WithoutOutsideUrls(text);
    for (qsizetype at; (at = out.indexOf(u"@import", 0, Qt::CaseInsensitive)) >= 0;) {
        const qsizetype end = out.indexOf(u';', at);
        out.remove(at, end < 0 ? out.size() - at : end + 1 - at);
    }
    return out;
}

// Whether a name, whatever its prefix, is `local`.
bool Names(QStringView qualifiedName, QStringView local) {
    const qsizetype colon = qualifiedName.lastIndexOf(u':');
    return qualifiedName.mid(colon + 1).compare(local, Qt::CaseInsensitive) == 0;
}

bool ShowsItsReference(QStringView qualifiedName) {
    for (const char16_t* name : {u"image", u"use", u"animation", u"feImage", u"tref"})
        if (Names(qualifiedName, name)) return true;
    return false;
}

} // namespace

QByteArray SelfContainedSvg(const PictureBytes& picture) {
    QXmlStreamReader reader(QByteArray::fromRawData(reinterpret_cast<const char*>(picture.data()),
                                                    static_cast<qsizetype>(picture.size())));
    // Names are copied as they are written, prefixes and namespace declarations included.
    reader.setNamespaceProcessing(false);
    QByteArray out;
    QXmlStreamWriter writer(&out);
    int32_t styleDepth = 0; // inside how many style elements
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
            writer.writeStartDocument();
            break;
        case QXmlStreamReader::StartElement: {
            const QXmlStreamAttributes attributes = reader.attributes();
            const auto outside = [](const QXmlStreamAttribute& attribute) {
                return Names(attribute.qualifiedName(), u"href") && !IsInside(attribute.value());
            };
            // An element that shows what it refers to (an image of a file, a use of another
            // drawing) goes whole when that lies outside: it would draw nothing without it.
            // Any other (a link around drawing of the picture's own) only loses the reference.
            if (ShowsItsReference(reader.qualifiedName()) &&
                std::any_of(attributes.begin(), attributes.end(), outside)) {
                reader.skipCurrentElement();
                break;
            }
            writer.writeStartElement(reader.qualifiedName().toString());
            for (const QXmlStreamAttribute& attribute : attributes)
                if (!outside(attribute))
                    writer.writeAttribute(attribute.qualifiedName().toString(),
                                          WithoutOutsideUrls(attribute.value().toString()));
            if (Names(reader.qualifiedName(), u"style")) ++styleDepth;
            break;
        }
        case QXmlStreamReader::EndElement:
            if (Names(reader.qualifiedName(), u"style") && styleDepth > 0) --styleDepth;
            writer.writeEndElement();
            break;
        case QXmlStreamReader::Characters: {
            const QString text =
                styleDepth > 0 ? StyleSheet(reader.text().toString()) : reader.text().toString();
            if (reader.isCDATA())
                writer.writeCDATA(text);
            else
                writer.writeCharacters(text);
            break;
        }
        case QXmlStreamReader::EndDocument:
            writer.writeEndDocument();
            break;
        default:
            // Comments, processing instructions (a style sheet elsewhere), the document type
            // declaration (entities elsewhere) and references to undeclared entities: none of
            // them draws anything of the picture's own.
            break;
        }
    }
    if (reader.hasError()) return {};
    return out;
}
