# Thin wrappers over CMake's presets; every target installs missing packages first.
JOBS ?= $(shell nproc)

.PHONY: test debug-test deps clean

deps:
	scripts/install-deps

# Builds and runs every test; CTest's summary is the last thing printed.
test: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS)
	ctest --preset default

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer (clang).
debug-test: deps
	cmake --preset debug
	cmake --build --preset debug -j $(JOBS)
	ctest --preset debug

clean:
	rm -rf build
