// PELORIN_CLASS: the half of a reflected class's declaration that goes into
// the class body. Reflection.h explains the whole pattern and holds the half
// that goes into the class's source file.
#pragma once

#include <type_traits>

namespace pelorin {

class ClassObject;
class LibraryBase;
template <class X, bool Concrete>
class ClassRecord;
template <class F>
class FieldRecord;

// The fields of a class in declaration order (the first entry is void).
template <class... F>
struct FieldList {};

}  // namespace pelorin

// Calls macro(a) for every argument (up to 255 of them).
#define PELORIN_PP_PARENS ()
#define PELORIN_PP_EXPAND(...) PELORIN_PP_EXPAND3(PELORIN_PP_EXPAND3(PELORIN_PP_EXPAND3(PELORIN_PP_EXPAND3(__VA_ARGS__))))
#define PELORIN_PP_EXPAND3(...) PELORIN_PP_EXPAND2(PELORIN_PP_EXPAND2(PELORIN_PP_EXPAND2(PELORIN_PP_EXPAND2(__VA_ARGS__))))
#define PELORIN_PP_EXPAND2(...) PELORIN_PP_EXPAND1(PELORIN_PP_EXPAND1(PELORIN_PP_EXPAND1(PELORIN_PP_EXPAND1(__VA_ARGS__))))
#define PELORIN_PP_EXPAND1(...) __VA_ARGS__
#define PELORIN_PP_FOR_EACH(macro, ...) __VA_OPT__(PELORIN_PP_EXPAND(PELORIN_PP_FOR_EACH_STEP(macro, __VA_ARGS__)))
#define PELORIN_PP_FOR_EACH_STEP(macro, a, ...) \
    macro(a) __VA_OPT__(PELORIN_PP_FOR_EACH_AGAIN PELORIN_PP_PARENS(macro, __VA_ARGS__))
#define PELORIN_PP_FOR_EACH_AGAIN() PELORIN_PP_FOR_EACH_STEP

#define PELORIN_PP_DECLARE_FIELD(m) \
    class m##Field;                 \
    using m##FieldClass = ::pelorin::FieldRecord<m##Field>;
#define PELORIN_PP_LIST_FIELD(m) , m##Field

// PELORIN_CLASS(N, X, S, fields...) opens the body of class X of namespace N,
// derived from the reflected class S, and names the members that are its
// reflected fields, in the order the files store them. It declares
// X::__pClassObject, X::registerClass(), the field classes X::mField and
// their record classes X::mFieldClass, and X's constructor and destructor,
// which the source file generates (objects are made by the class record
// only; postCreate and preDestroy are the hooks for extra set-up and
// clean-up). The access after it is private.
#define PELORIN_CLASS(N, X, S, ...)                                                              \
public:                                                                                          \
    using __PelorinSuper = S;                                                                    \
    static constexpr const char* __pelorinNamespace = #N;                                        \
    static constexpr const char* __pelorinClassName = #N "::" #X;                                \
    static ::pelorin::ClassObject* __pClassObject;                                               \
    static void registerClass();                                                                 \
    static ::pelorin::LibraryBase* __pelorinLibrary();                                           \
    PELORIN_PP_FOR_EACH(PELORIN_PP_DECLARE_FIELD, __VA_ARGS__)                                   \
    using __PelorinFields = ::pelorin::FieldList<void PELORIN_PP_FOR_EACH(PELORIN_PP_LIST_FIELD, \
                                                                          __VA_ARGS__)>;         \
                                                                                                 \
protected:                                                                                       \
    X();                                                                                         \
    ~X() override;                                                                               \
                                                                                                 \
private:                                                                                         \
    template <class, bool>                                                                       \
    friend class ::pelorin::ClassRecord;                                                         \
    static void __pelorinCheckName() {                                                           \
        static_assert(std::is_same_v<N::X, X>, "PELORIN_CLASS(N, X, ...) must name this class"); \
    }
