#pragma once

#include <QObject>
#include <QString>

// A non-visual component: a named object owned by its owner (a data module or form).
class TComponent : public QObject {
    Q_OBJECT
public:
    explicit TComponent(QObject* owner = nullptr, const QString& name = QString());
    QString Name() const { return objectName(); }
};

// A non-visual owner of components (connection, queries, stored procedures).
class TDataModule : public QObject {
    Q_OBJECT
public:
    explicit TDataModule(QObject* owner = nullptr);
};
