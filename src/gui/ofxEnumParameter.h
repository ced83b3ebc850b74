#pragma once
// ofParameter<ofxEnumBase>: an enum parameter of its own, or a view over an
// ofParameter<ofxEnum<T>>'s value object, so one widget edits every enum parameter.
//
// A view reads the typed parameter's value, stores through the enum assignment into that same
// value object, raises that same change event (sender: the handle set was called on) and
// registers its listeners on it; its type() is that of ofParameter<ofxEnumBase>. Any enum
// parameter, seen as an ofAbstractParameter, gives its view through
// viewAs(typeid(ofParameter<ofxEnumBase>)); a non-null result is also the test for "enum".
// Included by ofxEnum.h.
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

#include "ofEvent.h"
#include "ofParameter.h"
#include "ofxEnum.h"

namespace ofxEnumDetail {

//! The class of a member function pointer.
template <class M> struct memberClass;
template <class C, class R, class... A> struct memberClass<R (C::*)(A...)> { using type = C; };

//! A listener of the base value, as every enum value's change event can call it.
using Listener = std::function<bool(const void* sender, ofxEnumBase& value)>;

//! The value object behind an ofParameter<ofxEnumBase>, whatever enum type it holds.
class Backend {
public:
    virtual ~Backend() = default;
    virtual ofxEnumBase& value() = 0;
    virtual ofxEnumBase& min() = 0;
    virtual ofxEnumBase& max() = 0;
    virtual std::string& name() = 0;
    virtual bool& serializable() = 0;
    //! Stores through the enum assignment and raises the change event (silently inside it).
    virtual void set(const void* sender, const ofxEnumBase& v) = 0;
    virtual void add(Listener listener, const ofEventListenerKey& key, int priority) = 0;
    virtual void remove(const ofEventListenerKey& key, int priority) = 0;
    virtual std::size_t size() const = 0;
};

//! A backend over a parameter value object: ofParameter<ofxEnum<T>>::Value, or OwnValue.
template <class ValueObject> class BackendOf final : public Backend {
public:
    explicit BackendOf(std::shared_ptr<ValueObject> object_) : object(std::move(object_)) {}

    ofxEnumBase& value() override { return object->value; }
    ofxEnumBase& min() override { return object->min; }
    ofxEnumBase& max() override { return object->max; }
    std::string& name() override { return object->name; }
    bool& serializable() override { return object->serializable; }
    void set(const void* sender, const ofxEnumBase& v) override {
        std::shared_ptr<ValueObject> keep = object; // a listener may drop the last handle
        ofxEnumBase& stored = keep->value;
        if (keep->notifying) {
            stored = v;
            return;
        }
        ofParameterDetail::FlagGuard guard(keep->notifying);
        stored = v;
        keep->changedE.notify(sender, keep->value);
    }
    void add(Listener listener, const ofEventListenerKey& key, int priority) override {
        object->changedE.add([listener](const void* sender, auto& v) { return listener(sender, v); }, key,
                             priority);
    }
    void remove(const ofEventListenerKey& key, int priority) override {
        object->changedE.remove(key, priority);
    }
    std::size_t size() const override { return object->changedE.size(); }

private:
    std::shared_ptr<ValueObject> object;
};

//! The value object of an enum parameter that is no view.
struct OwnValue {
    ofxEnumBase value;
    ofxEnumBase min;
    ofxEnumBase max;
    std::string name;
    bool serializable = true;
    bool notifying = false;
    ofEvent<ofxEnumBase> changedE;
};

} // namespace ofxEnumDetail

//! An enum parameter over the base value type: its own value object, or a view of a typed one.
template <> class ofParameter<ofxEnumBase> : public ofAbstractParameter {
public:
    //! An own, empty value.
    ofParameter() : ofParameter(ofxEnumBase()) {}
    ofParameter(const ofxEnumBase& v)
        : backend(std::make_shared<ofxEnumDetail::BackendOf<ofxEnumDetail::OwnValue>>(
              std::make_shared<ofxEnumDetail::OwnValue>())) {
        backend->value() = v;
    }
    ofParameter(const std::string& name, const ofxEnumBase& v) : ofParameter(v) { setName(name); }
    ofParameter(const std::string& name, const ofxEnumBase& v, const ofxEnumBase& min, const ofxEnumBase& max)
        : ofParameter(name, v) {
        setMin(min);
        setMax(max);
    }
    //! A view of a typed enum parameter: the same value object, event, name and limits.
    template <class T>
    ofParameter(const ofParameter<ofxEnum<T>>& typed)
        : backend(std::make_shared<ofxEnumDetail::BackendOf<typename ofParameter<ofxEnum<T>>::Value>>(
              typed.getValueObject())) {}
    //! Copies refer to the same value object.
    ofParameter(const ofParameter&) = default;
    ofParameter& operator=(const ofParameter&) = default;
    //! Makes this handle a view of a typed enum parameter.
    template <class T> ofParameter& operator=(const ofParameter<ofxEnum<T>>& typed) {
        return *this = ofParameter(typed);
    }

    //! Stores v through the enum assignment and raises the change event.
    ofParameter& set(const ofxEnumBase& v) {
        std::shared_ptr<ofxEnumDetail::Backend> keep = backend;
        keep->set(this, v);
        return *this;
    }
    ofParameter& set(const std::string& name, const ofxEnumBase& v) {
        setName(name);
        return set(v);
    }
    ofParameter& set(const std::string& name, const ofxEnumBase& v, const ofxEnumBase& min,
                     const ofxEnumBase& max) {
        setName(name);
        setMin(min);
        setMax(max);
        return set(v);
    }
    ofParameter& operator=(const ofxEnumBase& v) { return set(v); }

    const ofxEnumBase& get() const { return backend->value(); }
    operator const ofxEnumBase&() const { return get(); }
    const ofxEnumBase* operator->() const { return &get(); }

    void setMin(const ofxEnumBase& min) { backend->min() = min; }
    void setMax(const ofxEnumBase& max) { backend->max() = max; }
    const ofxEnumBase& getMin() const { return backend->min(); }
    const ofxEnumBase& getMax() const { return backend->max(); }

    //! Makes this handle refer to other's value object.
    void makeReferenceTo(const ofParameter& other) { backend = other.backend; }
    //! Registers method of object on the change event, as ofAddListener does on an event.
    template <class Obj, class Method>
    void addListener(Obj* object, Method method, int priority = OF_EVENT_ORDER_AFTER_APP) {
        using C = typename ofxEnumDetail::memberClass<Method>::type;
        C* target = object;
        backend->add(ofEventDetail::bind<ofxEnumBase>(target, method),
                     ofEventListenerKey::make(target, method), priority);
    }
    template <class Obj, class Method>
    void removeListener(Obj* object, Method method, int priority = OF_EVENT_ORDER_AFTER_APP) {
        using C = typename ofxEnumDetail::memberClass<Method>::type;
        C* target = object;
        backend->remove(ofEventListenerKey::make(target, method), priority);
    }
    std::size_t getNumListeners() const { return backend->size(); }

    std::string getName() const override { return backend->name(); }
    void setName(const std::string& name) override { backend->name() = name; }
    std::string toString() const override { return ofToString(get()); }
    void fromString(const std::string& text) override { set(ofFromString<ofxEnumBase>(text)); }
    std::string type() const override { return typeid(ofParameter<ofxEnumBase>).name(); }
    bool isSerializable() const override { return backend->serializable(); }
    void setSerializable(bool serializable) override { backend->serializable() = serializable; }
    std::shared_ptr<ofAbstractParameter> newReference() const override {
        return std::make_shared<ofParameter>(*this);
    }
    std::shared_ptr<ofAbstractParameter> viewAs(const std::type_info& parameterClass) const override {
        if (parameterClass == typeid(ofParameter<ofxEnumBase>)) return newReference();
        return nullptr;
    }

private:
    std::shared_ptr<ofxEnumDetail::Backend> backend;
};

//! A typed enum parameter offers its ofParameter<ofxEnumBase> view.
template <class T> struct ofParameterViews<ofxEnum<T>> {
    static std::shared_ptr<ofAbstractParameter> make(const ofParameter<ofxEnum<T>>& typed,
                                                     const std::type_info& parameterClass) {
        if (parameterClass != typeid(ofParameter<ofxEnumBase>)) return nullptr;
        return std::make_shared<ofParameter<ofxEnumBase>>(typed);
    }
};
