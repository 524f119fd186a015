/*
 * Compares live class records with an expected table through gtest expectations, so a mismatch
 * fails the running test rather than being returned. Each class is looked up by name in the object
 * system and its record checked, then its reflected field list is walked in step with the table's
 * fields. The scoped traces put the class and field names into the failure messages.
 */
#include "tests/support/SchemaCheck.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/object/ArrayField.h"
#include "runtime/object/ClassObject.h"
#include "runtime/object/FieldObject.h"
#include "runtime/object/ObjectArrayField.h"
#include "runtime/object/ObjectField.h"
#include "runtime/object/ObjectSystem.h"

namespace testsupport::schema {

namespace {

void expectFields(const pelorin::ClassObject* c, const std::vector<Field>& fields, const char* fieldPrefix) {
    const pelorin::FieldObject* f = c->getFieldList();
    for (const Field& want : fields) {
        SCOPED_TRACE(want.name);
        // A fatal failure here leaves only this function: the class's remaining fields are
        // skipped, and the caller goes on with the next class.
        ASSERT_NE(f, nullptr);
        EXPECT_STREQ(f->getFieldName(), want.name);
        EXPECT_STREQ(f->getTypeName(), want.type);
        EXPECT_EQ(pelorin::ChunkProcessor::getFieldKind(f), want.kind);
        EXPECT_EQ(f->getStorageSize(), want.size);
        EXPECT_EQ(f->getFieldRequirement(), want.required);
        EXPECT_EQ(f->getClassObject()->getClassName(), std::string(fieldPrefix) + want.name + "Field");
        if (want.kind == R) {
            const auto* link = static_cast<const pelorin::ObjectFieldAbstract*>(f);
            EXPECT_EQ(link->isStrongLink(), want.strong);
            ASSERT_NE(link->getArgClass(), nullptr);
            EXPECT_STREQ(link->getArgClass()->getClassName(), want.target);
        } else if (want.kind == RA) {
            const auto* list = static_cast<const pelorin::ObjectArrayFieldAbstract*>(f);
            const std::string target = want.target != nullptr ? want.target : "";
            // "Node=vrl::Node" expects the type name "Node" and the class "vrl::Node"; without '='
            // the whole string is the class name and the type name is not compared.
            const size_t eq = target.find('=');
            EXPECT_EQ(list->isStrongLink(), want.strong);
            if (eq != std::string::npos) {
                EXPECT_EQ(list->getArgTypeName(), target.substr(0, eq));
            }
            ASSERT_NE(list->getArgClass(), nullptr);
            EXPECT_EQ(list->getArgClass()->getClassName(), eq != std::string::npos ? target.substr(eq + 1) : target);
        } else if (want.kind == PA) {
            EXPECT_STREQ(static_cast<const pelorin::ArrayFieldAbstract*>(f)->getArgTypeName(), want.target);
        }
        // List and table advance together, so one missing or extra field also shifts the
        // comparisons after it.
        f = f->getNextField();
    }
    EXPECT_EQ(f, nullptr) << "more fields than expected";
}

}  // namespace

void expectClasses(const std::vector<Class>& table, const pelorin::LibraryBase* library, const char* fieldPrefix) {
    for (const Class& spec : table) {
        SCOPED_TRACE(spec.name);
        const pelorin::ClassObject* c = pelorin::Object::getObjectSystem()->getClassByName(spec.name);
        // Unlike a failure among the fields, this one ends the check of the whole table.
        ASSERT_NE(c, nullptr);
        EXPECT_STREQ(c->getClassName(), spec.name);
        EXPECT_EQ(c->getLibrary(), library);
        EXPECT_EQ(c->isConcrete(), spec.concrete);
        EXPECT_EQ(c->getClassRequirement(), 1);
        if (!spec.concrete) {
            EXPECT_EQ(c->_create(), nullptr);
        }
        // The parent's name is read next, so a class without a parent cannot pass.
        ASSERT_NE(c->getSuperClass(), nullptr);
        EXPECT_STREQ(c->getSuperClass()->getClassName(), spec.parent);
        expectFields(c, spec.fields, fieldPrefix);
    }
}

}  // namespace testsupport::schema
