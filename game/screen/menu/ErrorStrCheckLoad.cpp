/*
 * Loads the list through a static load item by a step counter: step 0 requests the file, step 1
 * waits for it, steps 2 and 3 each pass one call, and from step 4 on exec answers 1.
 */
#include "game/screen/menu/ErrorStrCheckLoad.h"

#include "sceneframe/Loader.h"

KScene::LoadItem* errorStrCheckLoad::load_item_ = nullptr;

errorStrCheckLoad::~errorStrCheckLoad() { finish(); }

void errorStrCheckLoad::init() {
    finish();
    slStep_ = 0;
}

long errorStrCheckLoad::exec() {
    switch (slStep_) {
    case 0:
        // A missing file finishes without bytes: the lists stay empty.
        if (load_item_ == nullptr) load_item_ = new KScene::LoadItem(kPATH, true);
        slStep_ = 1;
        return 0;
    case 1:
        if (load_item_ == nullptr || load_item_->isFinished()) slStep_ = 2;
        return 0;
    case 2:
    case 3:
        ++slStep_;
        return 0;
    default:
        return 1;
    }
}

void errorStrCheckLoad::finish() {
    delete load_item_;
    load_item_ = nullptr;
}
