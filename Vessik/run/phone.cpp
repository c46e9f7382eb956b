// Phones: trust, listing and places.
#include "Vessik/run/run_model.hpp"

namespace vessik::app {

void RunModel::checkInPhone(const std::string&) {}

void RunModel::openPhone() {}

void RunModel::listPhone() {}

void RunModel::readPhoneAgain() {}

void RunModel::phoneChanged() {}

void RunModel::phoneLockChanged(bool) {}

void RunModel::loadPhonePlaces() {}

void RunModel::phonePlacesProgress(int, int) {}

void RunModel::readPhonePlaces() {}

}  // namespace vessik::app
