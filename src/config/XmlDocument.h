#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace vantora {

// The in-memory tree of a session file: each folder element holds its leaf
// values and its subfolder elements, each in the order they were created.
struct XmlElement {
  struct Leaf {
    QString name;
    QString text;
  };

  QString name;
  std::vector<Leaf> leaves;
  std::vector<std::unique_ptr<XmlElement>> folders;

  Leaf* FindLeaf(const QString& leafName);
  XmlElement* FindFolder(const QString& folderName);
  XmlElement& Folder(const QString& folderName);  // created when missing
};

// Parses a session file. Content is read as the characters between a start
// tag and the next "<"; entity references are decoded when well formed, and
// a bare "&" is kept as it stands, as older files wrote it. Throws
// ConfigStoreError with a message for the user.
std::unique_ptr<XmlElement> ParseXmlDocument(const QByteArray& bytes);

// ISO-8859-1 with the XML declaration, CR LF line ends, two blanks per level;
// "&", "<" and characters the code page lacks are written as references so
// every value reads back exactly.
QByteArray SerializeXmlDocument(const XmlElement& root);

// A path segment as an element name: characters other than letters, digits,
// "-", ".", ":" and "_" become "_".
QString SanitizeElementName(const QString& segment);

inline constexpr qsizetype kMaxSessionFileBytes = 8 * 1024 * 1024;

}  // namespace vantora
