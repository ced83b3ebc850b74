#pragma once
// Parameters: named values that models and widgets share by reference.
//
// A copy of an ofParameter<T> is a reference to the same value object: value,
// limits, name, serialisable flag and change event. Every plain set stores the value
// with T's assignment and raises the change event, also when the value is unchanged,
// handing listeners a reference to the stored value; a set made while that same
// parameter's change event is being raised only stores the value.
#include <istream>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "ofEvent.h"
#include "ofUtils.h"

template <class T> class ofParameter;
class ofParameterGroup;
template <typename T> class ofColor_;

//! Listeners of a parameter take its value type, whatever class implements it.
template <class T> struct ofEventArguments<ofParameter<T>> { using type = T; };

//! What every parameter and parameter group offers without its value type.
class ofAbstractParameter {
public:
    virtual ~ofAbstractParameter() = default;

    virtual std::string getName() const = 0;
    virtual void setName(const std::string& name) = 0;
    //! The value's text form (ofToString of the value).
    virtual std::string toString() const = 0;
    //! Sets the value read from text (ofFromString); this raises the change event.
    virtual void fromString(const std::string& text) = 0;
    //! The platform's run-time type name of the parameter's class (typeid(...).name()).
    virtual std::string type() const = 0;
    //! Whether settings files store this parameter (true unless switched off).
    virtual bool isSerializable() const = 0;
    virtual void setSerializable(bool serializable) = 0;
    //! A new handle on the same value object.
    virtual std::shared_ptr<ofAbstractParameter> newReference() const = 0;
    //! A handle on the same value object as a parameter of class `parameterClass`,
    //! or null when this parameter offers no such view. Every parameter offers its
    //! own class; ofParameter<T> offers what ofParameterViews<T> makes.
    virtual std::shared_ptr<ofAbstractParameter> viewAs(const std::type_info& parameterClass) const;

    //! This parameter as an ofParameter<T>; throws std::bad_cast when it is not one
    //! (check type() first).
    template <class T> ofParameter<T>& cast() { return dynamic_cast<ofParameter<T>&>(*this); }
    template <class T> const ofParameter<T>& cast() const {
        return dynamic_cast<const ofParameter<T>&>(*this);
    }
    //! This parameter as a group; throws std::bad_cast when it is not one.
    ofParameterGroup& castGroup();
    const ofParameterGroup& castGroup() const;
};

//! Extension point of viewAs: specialise for a value type whose parameters can be
//! seen as parameters of another class over the same value object (for example a
//! derived value type seen through its base).
template <class T> struct ofParameterViews {
    static std::shared_ptr<ofAbstractParameter> make(const ofParameter<T>&, const std::type_info&) {
        return nullptr;
    }
};

namespace ofParameterDetail {

template <class T, class = void> struct isWritable : std::false_type {};
template <class T>
struct isWritable<T, std::void_t<decltype(std::declval<std::ostream&>() << std::declval<const T&>())>>
    : std::true_type {};

template <class T, class = void> struct isReadable : std::false_type {};
template <class T>
struct isReadable<T, std::void_t<decltype(std::declval<std::istream&>() >> std::declval<T&>())>>
    : std::bool_constant<std::is_default_constructible_v<T>> {};

template <class T> struct isColor : std::false_type {};
template <class C> struct isColor<ofColor_<C>> : std::true_type {};

//! Default limits: the whole range of a number or of a colour's components, T{} for other types.
template <class T> T lowest() {
    if constexpr (std::is_arithmetic_v<T>)
        return std::numeric_limits<T>::lowest();
    else if constexpr (isColor<T>::value)
        return T(0, 0, 0, 0);
    else
        return T{};
}
template <class T> T highest() {
    if constexpr (std::is_arithmetic_v<T>)
        return std::numeric_limits<T>::max();
    else if constexpr (isColor<T>::value)
        return T(T::limit(), T::limit(), T::limit(), T::limit());
    else
        return T{};
}

//! Raises a flag for its lifetime; lowers it also when an exception passes.
class FlagGuard {
public:
    explicit FlagGuard(bool& flag_) : flag(flag_) { flag = true; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;
    ~FlagGuard() { flag = false; }

private:
    bool& flag;
};

} // namespace ofParameterDetail

//! A named value of type T with limits and a change event.
template <class T> class ofParameter : public ofAbstractParameter {
public:
    //! The object that all copies of a parameter share.
    struct Value {
        T value{};
        T min = ofParameterDetail::lowest<T>();
        T max = ofParameterDetail::highest<T>();
        std::string name;
        bool serializable = true;
        //! Raised while the change event runs: a set then stores silently.
        bool notifying = false;
        ofEvent<T> changedE;
    };

    ofParameter() : value(std::make_shared<Value>()) {}
    ofParameter(const T& v) : ofParameter() { value->value = v; }
    ofParameter(const std::string& name, const T& v) : ofParameter(v) { value->name = name; }
    ofParameter(const std::string& name, const T& v, const T& min, const T& max) : ofParameter(name, v) {
        value->min = min;
        value->max = max;
    }
    //! Copies refer to the same value object; so does assignment from a parameter.
    ofParameter(const ofParameter&) = default;
    ofParameter& operator=(const ofParameter&) = default;

    //! Stores `v` and raises the change event (silently inside that event).
    ofParameter& set(const T& v) {
        std::shared_ptr<Value> keep = value; // a listener may rebind or destroy this handle
        if (keep->notifying) {
            keep->value = v;
            return *this;
        }
        ofParameterDetail::FlagGuard guard(keep->notifying);
        keep->value = v;
        keep->changedE.notify(this, keep->value);
        return *this;
    }
    //! Renames, then sets.
    ofParameter& set(const std::string& name, const T& v) {
        setName(name);
        return set(v);
    }
    //! Renames, sets the limits, then sets.
    ofParameter& set(const std::string& name, const T& v, const T& min, const T& max) {
        setName(name);
        setMin(min);
        setMax(max);
        return set(v);
    }
    ofParameter& operator=(const T& v) { return set(v); }

    const T& get() const { return value->value; }
    operator const T&() const { return value->value; }
    const T* operator->() const { return &value->value; }

    void setMin(const T& min) { value->min = min; }
    void setMax(const T& max) { value->max = max; }
    const T& getMin() const { return value->min; }
    const T& getMax() const { return value->max; }

    //! Makes this handle refer to `other`'s value object.
    void makeReferenceTo(const ofParameter& other) { value = other.value; }
    //! Registers `method` of `object` on the change event (ofAddListener(parameter, ...)
    //! takes the same forms as on an ofEvent<T>).
    template <class Obj, class Method>
    void addListener(Obj* object, Method method, int priority = OF_EVENT_ORDER_AFTER_APP) {
        value->changedE.addListener(object, method, priority);
    }
    template <class Obj, class Method>
    void removeListener(Obj* object, Method method, int priority = OF_EVENT_ORDER_AFTER_APP) {
        value->changedE.removeListener(object, method, priority);
    }
    std::size_t getNumListeners() const { return value->changedE.size(); }
    //! The shared value object, for views of this parameter as another class.
    const std::shared_ptr<Value>& getValueObject() const { return value; }

    std::string getName() const override { return value->name; }
    void setName(const std::string& name) override { value->name = name; }
    std::string toString() const override {
        if constexpr (ofParameterDetail::isWritable<T>::value)
            return ofToString(value->value);
        else
            return {};
    }
    void fromString(const std::string& text) override {
        if constexpr (ofParameterDetail::isReadable<T>::value) set(ofFromString<T>(text));
    }
    std::string type() const override { return typeid(ofParameter<T>).name(); }
    bool isSerializable() const override { return value->serializable; }
    void setSerializable(bool serializable) override { value->serializable = serializable; }
    std::shared_ptr<ofAbstractParameter> newReference() const override {
        return std::make_shared<ofParameter>(*this);
    }
    std::shared_ptr<ofAbstractParameter> viewAs(const std::type_info& parameterClass) const override {
        if (parameterClass == typeid(ofParameter<T>)) return newReference();
        return ofParameterViews<T>::make(*this, parameterClass);
    }

private:
    std::shared_ptr<Value> value;
};
