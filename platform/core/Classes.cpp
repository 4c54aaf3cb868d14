/*
 * Both constructors make the owner the QObject parent, which deletes its children.
 */
#include "platform/core/Classes.h"

TComponent::TComponent(QObject* owner, const QString& name) : QObject(owner) {
    setObjectName(name);
}

TDataModule::TDataModule(QObject* owner) : QObject(owner) {}
