# The key editors' widget tests.
list(APPEND VEXTREL_UI_TESTS tst_onscreenkeyboard)
