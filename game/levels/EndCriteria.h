#pragma once
// EndCriteria: a further condition that ends a level (beside enough balls in the exit). The level
// model owns its criteria, initialises them on the level's first tick and asks them in list order.
//
// Rules of use: init once, on the first tick of the level that owns the criterion (a copied level
// does not initialise its copies again); isMet may be asked any number of times; clone makes the
// criterion of a copied level.
class LevelModel;

class EndCriteria {
public:
    virtual ~EndCriteria() = default;
    virtual void init() {}
    // True when the level is to end.
    virtual bool isMet() = 0;
    virtual EndCriteria* clone() const = 0;

protected:
    // The level being played, or null when there is none (or it is not a LevelModel).
    static LevelModel* currentLevel();
};
