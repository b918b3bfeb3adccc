#include "config/XmlDocument.h"

#include "config/ConfigStore.h"

namespace vantora {
namespace {

constexpr int kMaxDepth = 64;

[[noreturn]] void Fail(const QString& why) { throw ConfigStoreError(why.toStdString()); }

bool IsNameChar(QChar c) {
  return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char(':') ||
         c == QLatin1Char('_');
}

// The longest reference the reader decodes: "&#1114111;" or "&#x10FFFF;".
constexpr qsizetype kMaxReferenceLength = 10;

// Decodes a well-formed entity reference at `pos` ("&amp;", "&#60;" ...);
// returns false, leaving `pos`, when the text there is a bare "&". The ";"
// is looked for only as far as a reference can reach, so a run of bare "&"
// costs linear time.
bool DecodeEntity(const QString& text, qsizetype& pos, QString& out) {
  const qsizetype found = QStringView(text).mid(pos, kMaxReferenceLength).indexOf(QLatin1Char(';'));
  if (found < 0) return false;
  const qsizetype semicolon = pos + found;
  const QStringView body = QStringView(text).mid(pos + 1, semicolon - pos - 1);
  static const struct {
    const char* name;
    char16_t ch;
  } kNamed[] = {{"lt", u'<'}, {"gt", u'>'}, {"amp", u'&'}, {"quot", u'"'}, {"apos", u'\''}};
  for (const auto& e : kNamed)
    if (body == QLatin1String(e.name)) {
      out.append(QChar(e.ch));
      pos = semicolon + 1;
      return true;
    }
  if (body.startsWith(QLatin1Char('#'))) {
    bool ok = false;
    const uint code = body.startsWith(QLatin1String("#x")) ? body.mid(2).toUInt(&ok, 16) : body.mid(1).toUInt(&ok, 10);
    if (!ok || code == 0 || code > 0x10FFFF) return false;
    // Appended as UTF-16 units, never through a decoder: U+FEFF is a
    // character here, not a byte-order mark, and a lone surrogate that the
    // writer produced reads back as itself.
    if (QChar::requiresSurrogates(code)) {
      out.append(QChar(QChar::highSurrogate(code)));
      out.append(QChar(QChar::lowSurrogate(code)));
    } else {
      out.append(QChar(static_cast<char16_t>(code)));
    }
    pos = semicolon + 1;
    return true;
  }
  return false;
}

constexpr char kUtf8Bom[] = "\xef\xbb\xbf";

// UTF-8 when the XML declaration names it; only the declaration counts,
// never a value that happens to contain the words.
bool IsUtf8(const QByteArray& bytes) {
  const QByteArray start = bytes.left(200).trimmed();
  if (!start.startsWith("<?xml")) return false;
  const qsizetype end = start.indexOf("?>");
  if (end < 0) return false;
  const QByteArray declaration = start.left(end).toLower();
  return declaration.contains("encoding=\"utf-8\"") || declaration.contains("encoding='utf-8'");
}

class Parser {
 public:
  explicit Parser(QString text) : t_(std::move(text)) {}

  std::unique_ptr<XmlElement> Document() {
    SkipMisc();
    if (At("<?")) {
      SkipPast(QStringLiteral("?>"), QStringLiteral("the XML declaration is not closed"));
      SkipMisc();
    }
    auto root = std::make_unique<XmlElement>();
    QString rootText;
    if (!ParseElement(*root, rootText, 0)) Fail(QStringLiteral("the document has no root element"));
    SkipMisc();
    if (pos_ < t_.size()) Fail(QStringLiteral("there is text after the root element"));
    return root;
  }

 private:
  bool At(const char* s) const { return QStringView(t_).mid(pos_).startsWith(QLatin1String(s)); }

  void SkipMisc() {
    for (;;) {
      while (pos_ < t_.size() && t_.at(pos_).isSpace()) ++pos_;
      if (At("<!--")) SkipPast(QStringLiteral("-->"), QStringLiteral("a comment is not closed"));
      else return;
    }
  }

  void SkipPast(const QString& end, const QString& error) {
    const qsizetype found = t_.indexOf(end, pos_);
    if (found < 0) Fail(error);
    pos_ = found + end.size();
  }

  QString Name() {
    const qsizetype start = pos_;
    while (pos_ < t_.size() && IsNameChar(t_.at(pos_))) ++pos_;
    if (pos_ == start) Fail(QStringLiteral("an element has no valid name (offset %1)").arg(start));
    // The file is written in ISO-8859-1, where names cannot be escaped: a
    // name beyond it could not be saved as it was read.
    for (qsizetype i = start; i < pos_; ++i)
      if (t_.at(i).unicode() > 0xFF)
        Fail(QStringLiteral("an element name has a character outside ISO-8859-1 (offset %1)").arg(i));
    return t_.mid(start, pos_ - start);
  }

  // Parses one element at '<'. A folder fills `element`; a leaf leaves its
  // content in `text`. Returns false when no element starts here.
  bool ParseElement(XmlElement& element, QString& text, int depth) {
    if (depth > kMaxDepth) Fail(QStringLiteral("the elements are nested too deeply"));
    if (!At("<") || At("</")) return false;
    ++pos_;
    element.name = Name();
    // Attributes are not part of the format; they are skipped.
    const qsizetype close = t_.indexOf(QLatin1Char('>'), pos_);
    if (close < 0) Fail(QStringLiteral("the tag <%1 is not closed").arg(element.name));
    const bool empty = t_.at(close - 1) == QLatin1Char('/');
    pos_ = close + 1;
    if (empty) return true;

    bool hasChildren = false;
    for (;;) {
      QString content;
      while (pos_ < t_.size() && t_.at(pos_) != QLatin1Char('<')) {
        if (t_.at(pos_) == QLatin1Char('&') && DecodeEntity(t_, pos_, content)) continue;
        content.append(t_.at(pos_++));
      }
      if (pos_ >= t_.size()) Fail(QStringLiteral("the element <%1> is not closed").arg(element.name));
      if (At("<!--")) {
        SkipPast(QStringLiteral("-->"), QStringLiteral("a comment is not closed"));
        continue;
      }
      if (At("</")) {
        pos_ += 2;
        const QString endName = Name();
        if (endName.compare(element.name, Qt::CaseInsensitive) != 0)
          Fail(QStringLiteral("<%1> is closed by </%2>").arg(element.name, endName));
        while (pos_ < t_.size() && t_.at(pos_).isSpace()) ++pos_;
        if (!At(">")) Fail(QStringLiteral("the end tag </%1 is not closed").arg(endName));
        ++pos_;
        if (!hasChildren) text = content;
        return true;
      }
      if (!content.trimmed().isEmpty() && hasChildren)
        Fail(QStringLiteral("the element <%1> mixes text and elements").arg(element.name));
      auto child = std::make_unique<XmlElement>();
      QString childText;
      ParseElement(*child, childText, depth + 1);
      hasChildren = true;
      if (!child->leaves.empty() || !child->folders.empty()) {
        element.folders.push_back(std::move(child));
      } else {
        element.leaves.push_back({child->name, childText});
      }
    }
  }

  QString t_;
  qsizetype pos_ = 0;
};

void AppendEscaped(QByteArray& out, const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    char32_t u = text[i].unicode();
    // A character beyond the basic plane is one reference to its code point:
    // a reference to each half of the pair is no character to a reader.
    if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      u = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
      ++i;
    }
    if (u == U'&') out += "&amp;";
    else if (u == U'<') out += "&lt;";
    else if (u > 0xFF) out += "&#" + QByteArray::number(static_cast<uint>(u)) + ';';
    else out += static_cast<char>(u);
  }
}

void SerializeFolder(QByteArray& out, const XmlElement& e, int depth) {
  const QByteArray indent(depth * 2, ' ');
  const QByteArray name = e.name.toLatin1();
  if (e.leaves.empty() && e.folders.empty()) {
    out += indent + '<' + name + "/>\r\n";
    return;
  }
  out += indent + '<' + name + ">\r\n";
  const QByteArray inner(depth * 2 + 2, ' ');
  for (const XmlElement::Leaf& leaf : e.leaves) {
    const QByteArray leafName = leaf.name.toLatin1();
    if (leaf.text.isEmpty()) {
      out += inner + '<' + leafName + "/>\r\n";
      continue;
    }
    out += inner + '<' + leafName + '>';
    AppendEscaped(out, leaf.text);
    out += "</" + leafName + ">\r\n";
  }
  for (const auto& sub : e.folders) SerializeFolder(out, *sub, depth + 1);
  out += indent + "</" + name + ">\r\n";
}

}  // namespace

XmlElement::Leaf* XmlElement::FindLeaf(const QString& leafName) {
  for (Leaf& l : leaves)
    if (l.name.compare(leafName, Qt::CaseInsensitive) == 0) return &l;
  return nullptr;
}

XmlElement* XmlElement::FindFolder(const QString& folderName) {
  for (auto& f : folders)
    if (f->name.compare(folderName, Qt::CaseInsensitive) == 0) return f.get();
  return nullptr;
}

XmlElement& XmlElement::Folder(const QString& folderName) {
  if (XmlElement* existing = FindFolder(folderName)) return *existing;
  folders.push_back(std::make_unique<XmlElement>());
  folders.back()->name = folderName;
  return *folders.back();
}

QString SanitizeElementName(const QString& segment) {
  QString name = segment;
  for (QChar& c : name)
    if (!IsNameChar(c) || c.unicode() > 0xFF) c = QLatin1Char('_');
  return name;
}

std::unique_ptr<XmlElement> ParseXmlDocument(const QByteArray& bytes) {
  if (bytes.size() > kMaxSessionFileBytes)
    Fail(QStringLiteral("the file is larger than %1 MB").arg(kMaxSessionFileBytes / (1024 * 1024)));
  for (const char c : bytes)
    if (c == '\0') Fail(QStringLiteral("the file is not a text file"));
  QString text;
  if (bytes.startsWith(kUtf8Bom)) text = QString::fromUtf8(bytes.mid(3));
  else text = IsUtf8(bytes) ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
  return Parser(std::move(text)).Document();
}

QByteArray SerializeXmlDocument(const XmlElement& root) {
  QByteArray out = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n";
  SerializeFolder(out, root, 0);
  return out;
}

}  // namespace vantora
