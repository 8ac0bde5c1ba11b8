# The shop's purchases and the interstitial they remove; included by this folder's CMakeLists.txt.
citybus_add_test(iap_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/iap_test.cpp DEPS citybus_shop citybus_ads_game)
