/*
 * Gives QML its colours and fonts through two singletons whose properties are thin getters over
 * lookups by name. A colour getter passes a string key to dynamic() or fixed(), and a font getter
 * passes one to styleNamed(), so the key in the getter decides what a property shows. The two
 * colour groups differ in how QML hears of a change: dynamic colours announce appearanceChanged
 * and bindings read them again, while fixed colours and the font properties are CONSTANT and give
 * a binding no signal to follow.
 */
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QFont>
#include <QObject>
#include <QVariantList>

#include "look/palette.hpp"

// Declarations are enough here because create() takes both engines by pointer only, so users of
// this header do not pull in the engine headers.
class QQmlEngine;
class QJSEngine;

namespace vessik::app {

// The palette for QML: dynamic colours follow `Appearance` (one comparison per read, nothing
// rebuilt when it flips); fixed and mascot colours never change.
class PaletteSingleton : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(Colors)
  QML_SINGLETON
  Q_PROPERTY(QColor canvas READ canvas NOTIFY appearanceChanged)
  Q_PROPERTY(QColor surface READ surface NOTIFY appearanceChanged)
  Q_PROPERTY(QColor surfaceRaised READ surfaceRaised NOTIFY appearanceChanged)
  Q_PROPERTY(QColor surfaceHover READ surfaceHover NOTIFY appearanceChanged)
  Q_PROPERTY(QColor hairline READ hairline NOTIFY appearanceChanged)
  Q_PROPERTY(QColor lineStrong READ lineStrong NOTIFY appearanceChanged)
  Q_PROPERTY(QColor ink READ ink NOTIFY appearanceChanged)
  Q_PROPERTY(QColor inkDim READ inkDim NOTIFY appearanceChanged)
  Q_PROPERTY(QColor brassInk READ brassInk NOTIFY appearanceChanged)
  Q_PROPERTY(QColor okGreen READ okGreen NOTIFY appearanceChanged)
  Q_PROPERTY(QColor warnAmber READ warnAmber NOTIFY appearanceChanged)
  Q_PROPERTY(QColor badRed READ badRed NOTIFY appearanceChanged)
  Q_PROPERTY(QColor stampScrim READ stampScrim NOTIFY appearanceChanged)
  Q_PROPERTY(QColor codeCyan READ codeCyan NOTIFY appearanceChanged)
  Q_PROPERTY(QColor agentMagenta READ agentMagenta NOTIFY appearanceChanged)
  Q_PROPERTY(QColor brass READ brass CONSTANT)
  Q_PROPERTY(QColor brassBright READ brassBright CONSTANT)
  Q_PROPERTY(QColor onBrass READ onBrass CONSTANT)
  Q_PROPERTY(QColor brassDark READ brassDark CONSTANT)
  Q_PROPERTY(QColor paper READ paper CONSTANT)
  Q_PROPERTY(QColor paperInk READ paperInk CONSTANT)
  Q_PROPERTY(QColor paperInkDim READ paperInkDim CONSTANT)
  Q_PROPERTY(QColor paperRule READ paperRule CONSTANT)
  Q_PROPERTY(QColor stampGreen READ stampGreen CONSTANT)
  Q_PROPERTY(QColor inkOnDark READ inkOnDark CONSTANT)
  Q_PROPERTY(QColor inkDimOnDark READ inkDimOnDark CONSTANT)
  Q_PROPERTY(QColor screenBlack READ screenBlack CONSTANT)
  Q_PROPERTY(QColor phoneBody READ phoneBody CONSTANT)
  Q_PROPERTY(QColor phoneTile READ phoneTile CONSTANT)
  Q_PROPERTY(QColor phoneEdge READ phoneEdge CONSTANT)
  Q_PROPERTY(QColor cardBody READ cardBody CONSTANT)
  Q_PROPERTY(QColor cardEdge READ cardEdge CONSTANT)
  Q_PROPERTY(QColor figureBrass READ figureBrass CONSTANT)
  Q_PROPERTY(QColor skin READ skin CONSTANT)
  Q_PROPERTY(QColor skinShade READ skinShade CONSTANT)
  Q_PROPERTY(QColor hairBrown READ hairBrown CONSTANT)
  Q_PROPERTY(QColor featureDark READ featureDark CONSTANT)
  Q_PROPERTY(QColor blush READ blush CONSTANT)
  Q_PROPERTY(QColor mouthRed READ mouthRed CONSTANT)
  Q_PROPERTY(QColor shadesBlack READ shadesBlack CONSTANT)
  Q_PROPERTY(QColor tan READ tan CONSTANT)
  Q_PROPERTY(QColor darkBrown READ darkBrown CONSTANT)
  Q_PROPERTY(QColor deepGreen READ deepGreen CONSTANT)
  Q_PROPERTY(QColor nearBlack READ nearBlack CONSTANT)
  Q_PROPERTY(QColor offWhite READ offWhite CONSTANT)
  Q_PROPERTY(QColor figureShadow READ figureShadow CONSTANT)
  Q_PROPERTY(QVariantList photoTilesA READ photoTilesA CONSTANT)
  Q_PROPERTY(QVariantList photoTilesB READ photoTilesB CONSTANT)

 public:
  // The parent has no default value on purpose of lookup order: when a QML singleton has both a
  // default constructor and create(), the engine prefers the constructor. Writing `parent =
  // nullptr` here would bypass create().
  explicit PaletteSingleton(QObject* parent);
  // QML finds this factory by its exact name and signature and calls it when an engine first uses
  // Colors. Renaming it or changing its parameters breaks that link.
  static PaletteSingleton* create(QQmlEngine*, QJSEngine*);

  // The getters from here to agentMagenta() go through dynamic(). A new one needs three parts kept
  // in step: a Q_PROPERTY with NOTIFY appearanceChanged, the getter, and the string key. The build
  // checks that the getter exists but not that the key does, so a misspelt key can only show at
  // run time.
  QColor canvas() const { return dynamic("canvas"); }
  QColor surface() const { return dynamic("surface"); }
  QColor surfaceRaised() const { return dynamic("surfaceRaised"); }
  QColor surfaceHover() const { return dynamic("surfaceHover"); }
  QColor hairline() const { return dynamic("hairline"); }
  QColor lineStrong() const { return dynamic("lineStrong"); }
  // ink and inkDim follow the appearance, while inkOnDark and inkDimOnDark further down are
  // separate fixed entries. Exchanging one for the other changes whether a view reacts when the
  // appearance flips.
  QColor ink() const { return dynamic("ink"); }
  QColor inkDim() const { return dynamic("inkDim"); }
  // Dynamic, although brass, brassBright and brassDark are fixed. A shared word in the name does
  // not tell which group a colour is in; the lookup it calls does.
  QColor brassInk() const { return dynamic("brassInk"); }
  QColor okGreen() const { return dynamic("okGreen"); }
  QColor warnAmber() const { return dynamic("warnAmber"); }
  QColor badRed() const { return dynamic("badRed"); }
  QColor stampScrim() const { return dynamic("stampScrim"); }
  QColor codeCyan() const { return dynamic("codeCyan"); }
  QColor agentMagenta() const { return dynamic("agentMagenta"); }
  // The getters from here to figureShadow() go through fixed(), and their properties are CONSTANT.
  // QML may read such a property once and keep the result, so moving a colour from this group to
  // the dynamic one means changing both the lookup and the Q_PROPERTY line.
  QColor brass() const { return fixed("brass"); }
  QColor brassBright() const { return fixed("brassBright"); }
  QColor onBrass() const { return fixed("onBrass"); }
  QColor brassDark() const { return fixed("brassDark"); }
  QColor paper() const { return fixed("paper"); }
  // A fixed entry of its own, not an alias of the dynamic ink: it keeps its colour when the
  // appearance changes.
  QColor paperInk() const { return fixed("paperInk"); }
  QColor paperInkDim() const { return fixed("paperInkDim"); }
  QColor paperRule() const { return fixed("paperRule"); }
  // Fixed, unlike okGreen and stampScrim, which are looked up as dynamic.
  QColor stampGreen() const { return fixed("stampGreen"); }
  QColor inkOnDark() const { return fixed("inkOnDark"); }
  QColor inkDimOnDark() const { return fixed("inkDimOnDark"); }
  QColor screenBlack() const { return fixed("screenBlack"); }
  QColor phoneBody() const { return fixed("phoneBody"); }
  QColor phoneTile() const { return fixed("phoneTile"); }
  QColor phoneEdge() const { return fixed("phoneEdge"); }
  QColor cardBody() const { return fixed("cardBody"); }
  QColor cardEdge() const { return fixed("cardEdge"); }
  QColor figureBrass() const { return fixed("figureBrass"); }
  QColor skin() const { return fixed("skin"); }
  QColor skinShade() const { return fixed("skinShade"); }
  QColor hairBrown() const { return fixed("hairBrown"); }
  QColor featureDark() const { return fixed("featureDark"); }
  QColor blush() const { return fixed("blush"); }
  QColor mouthRed() const { return fixed("mouthRed"); }
  QColor shadesBlack() const { return fixed("shadesBlack"); }
  QColor tan() const { return fixed("tan"); }
  QColor darkBrown() const { return fixed("darkBrown"); }
  QColor deepGreen() const { return fixed("deepGreen"); }
  QColor nearBlack() const { return fixed("nearBlack"); }
  QColor offWhite() const { return fixed("offWhite"); }
  QColor figureShadow() const { return fixed("figureShadow"); }
  // QVariantList is used because QML script can index it and take its length like an array. Both
  // lists are CONSTANT, so they must give the same colours on each call.
  QVariantList photoTilesA() const;
  QVariantList photoTilesB() const;

  // A colour by name: any palette name, or "<outfit>.color|lighter|darker". Invalid when unknown.
  Q_INVOKABLE QColor named(const QString& name) const;
  // A palette colour as the dark appearance shows it, whatever the appearance is now (for views
  // that are always dark). Invalid when unknown.
  Q_INVOKABLE QColor dark(const QString& name) const;
  // An outfit's colour: variant "color", "lighter" or "darker".
  Q_INVOKABLE QColor outfit(const QString& outfit, const QString& variant) const;

 Q_SIGNALS:
  // One signal serves all the dynamic properties, so a single emission makes QML re-read each
  // bound one. Bindings track property reads, not method calls: an expression that only calls
  // named() or outfit() is not run again by this signal, whereas one that reads Colors.ink is.
  void appearanceChanged();

 private:
  // Backs the properties that notify. A getter that calls this under a CONSTANT property would
  // leave bindings showing the colour of the earlier appearance.
  QColor dynamic(std::string_view name) const;
  // Backs the CONSTANT properties, so the result for a given name must not depend on the
  // appearance.
  QColor fixed(std::string_view name) const;
};

// The 24 type styles as QFonts (pixel sizes); aliases equal their bases.
class TypeSingleton : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(Type)
  QML_SINGLETON
  Q_PROPERTY(QFont heroDisplay READ heroDisplay CONSTANT)
  Q_PROPERTY(QFont display READ display CONSTANT)
  Q_PROPERTY(QFont serifTitle READ serifTitle CONSTANT)
  Q_PROPERTY(QFont serifItalic READ serifItalic CONSTANT)
  Q_PROPERTY(QFont bigTitle READ bigTitle CONSTANT)
  Q_PROPERTY(QFont title READ title CONSTANT)
  Q_PROPERTY(QFont heading READ heading CONSTANT)
  Q_PROPERTY(QFont ticketNumber READ ticketNumber CONSTANT)
  Q_PROPERTY(QFont bodyLarge READ bodyLarge CONSTANT)
  Q_PROPERTY(QFont lead READ lead CONSTANT)
  Q_PROPERTY(QFont body READ body CONSTANT)
  Q_PROPERTY(QFont ghostLabel READ ghostLabel CONSTANT)
  Q_PROPERTY(QFont bodyStrong READ bodyStrong CONSTANT)
  Q_PROPERTY(QFont rowTitle READ rowTitle CONSTANT)
  Q_PROPERTY(QFont buttonLabel READ buttonLabel CONSTANT)
  Q_PROPERTY(QFont small READ small CONSTANT)
  Q_PROPERTY(QFont ghostLabelSmall READ ghostLabelSmall CONSTANT)
  Q_PROPERTY(QFont smallStrong READ smallStrong CONSTANT)
  Q_PROPERTY(QFont buttonLabelSmall READ buttonLabelSmall CONSTANT)
  Q_PROPERTY(QFont caption READ caption CONSTANT)
  Q_PROPERTY(QFont micro READ micro CONSTANT)
  Q_PROPERTY(QFont monoTag READ monoTag CONSTANT)
  Q_PROPERTY(QFont stampLarge READ stampLarge CONSTANT)
  Q_PROPERTY(QFont stampSmall READ stampSmall CONSTANT)

 public:
  // As with the palette, the missing default for parent is what makes QML use create() for this
  // singleton.
  explicit TypeSingleton(QObject* parent);
  // The factory QML calls for Type; its name and signature must stay as they are.
  static TypeSingleton* create(QQmlEngine*, QJSEngine*);

  // Each getter from here to stampSmall() passes its own name to styleNamed(). A new style needs
  // the Q_PROPERTY, the getter and a key that the lookup knows; the build does not check the key.
  // The properties are CONSTANT, so a font that varied while the program runs would not reach
  // existing bindings.
  QFont heroDisplay() const { return styleNamed("heroDisplay"); }
  QFont display() const { return styleNamed("display"); }
  QFont serifTitle() const { return styleNamed("serifTitle"); }
  QFont serifItalic() const { return styleNamed("serifItalic"); }
  QFont bigTitle() const { return styleNamed("bigTitle"); }
  QFont title() const { return styleNamed("title"); }
  QFont heading() const { return styleNamed("heading"); }
  QFont ticketNumber() const { return styleNamed("ticketNumber"); }
  QFont bodyLarge() const { return styleNamed("bodyLarge"); }
  QFont lead() const { return styleNamed("lead"); }
  QFont body() const { return styleNamed("body"); }
  QFont ghostLabel() const { return styleNamed("ghostLabel"); }
  QFont bodyStrong() const { return styleNamed("bodyStrong"); }
  QFont rowTitle() const { return styleNamed("rowTitle"); }
  QFont buttonLabel() const { return styleNamed("buttonLabel"); }
  QFont small() const { return styleNamed("small"); }
  QFont ghostLabelSmall() const { return styleNamed("ghostLabelSmall"); }
  QFont smallStrong() const { return styleNamed("smallStrong"); }
  QFont buttonLabelSmall() const { return styleNamed("buttonLabelSmall"); }
  QFont caption() const { return styleNamed("caption"); }
  QFont micro() const { return styleNamed("micro"); }
  QFont monoTag() const { return styleNamed("monoTag"); }
  QFont stampLarge() const { return styleNamed("stampLarge"); }
  QFont stampSmall() const { return styleNamed("stampSmall"); }

  // The entry for QML when the style name is only known at run time: it takes a QString, which QML
  // strings convert to. styleNamed() is plain C++ and cannot be called from QML.
  Q_INVOKABLE QFont style(const QString& name) const;
  QFont styleNamed(std::string_view name) const;
  // A font by PostScript name (or "system") at a pixel size, with letter tracking in pixels.
  Q_INVOKABLE QFont font(const QString& postScriptName, double pixelSize, double tracking = 0,
                         int weight = QFont::Normal) const;
  // Writes one diagnostic line on stderr, prefixed "Vessik: ".
  Q_INVOKABLE void log(const QString& line) const;
};

}  // namespace vessik::app
