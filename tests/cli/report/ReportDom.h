#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// A page as an HTML5 parser builds it (gumbo, which follows the browsers' parsing rules): the
// report's tests look at the tree a browser would show, not at the bytes that were written, so
// an escape that is wrong in either direction shows up as a changed text or an extra element.
struct DomNode {
    QString tag;                       // lower case; empty for a text node
    QMap<QString, QString> attributes; // names lower case, values decoded
    QString text;                      // a text node's text, decoded
    std::vector<DomNode> children;

    bool isElement() const { return !tag.isEmpty(); }
    QString attribute(const QString& name) const { return attributes.value(name); }
    QStringList classes() const;
    bool hasClass(const QString& name) const { return classes().contains(name); }
    // The text of every text node below, in document order.
    QString textContent() const;
    // Every element below (itself included) that passes the test, in document order.
    QList<const DomNode*> findAll(const std::function<bool(const DomNode&)>& test) const;
    QList<const DomNode*> findAll(const QString& tagName, const QString& className = {}) const;
    // The one element with the id, or nullptr.
    const DomNode* byId(const QString& id) const;
};

DomNode parseHtml(const QByteArray& utf8);
