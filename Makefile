# Every target sets up what it needs under build/ and rebuilds only what changed.
# PYTHON=/path/to/python picks the interpreter; the default is the oldest CPython from 3.12 on.
# WERROR=ON makes compiler warnings errors, as CI does.

.PHONY: demo test test-native test-python sanitize check-wheel bench lint format clean gtest
.DELETE_ON_ERROR:
MAKEFLAGS += --no-print-directory

BUILD := build
VENV := $(BUILD)/venv
TOOLS := $(VENV)/.tools-installed
PACKAGE := $(VENV)/.package-installed

# The folders are listed too, so that removing a file counts as a change.
PACKAGE_SOURCES := CMakeLists.txt $(shell find src stand_ins -not -path '*/__pycache__*')
CXX_SOURCES = $(shell find src stand_ins tests benchmarks -name '*.cpp' -o -name '*.[ch]')

WERROR ?= OFF
ASAN := address,undefined
IN_VENV := PATH="$(CURDIR)/$(VENV)/bin:$$PATH"
INSTALL := $(IN_VENV) pip install --quiet --no-build-isolation --no-deps \
	-C cmake.define.CMAKE_COMPILE_WARNING_AS_ERROR=$(WERROR)

demo: $(PACKAGE)
	@$(IN_VENV) python examples/tour.py

test: test-native test-python

test-native: $(TOOLS) gtest
	$(call run_native_tests,native,Release,,*)

test-python: $(PACKAGE)
	@$(IN_VENV) pytest -q

# The interpreter is not instrumented, so it gets the runtime preloaded, and no leak check: it does
# not free everything at exit. The native tests and the workers keep theirs.
sanitize: $(TOOLS) gtest
	$(call run_native_tests,native-asan,Debug,$(ASAN),*)
	$(call run_native_tests,native-tsan,Debug,thread,*Thread*)
	$(call run_python_tests,asan,$(ASAN),ASAN_OPTIONS=detect_leaks=0 PYTHONMALLOC=malloc,not optimised)
	$(call run_python_tests,tsan,thread,TSAN_OPTIONS=halt_on_error=1,threads)

check-wheel: $(TOOLS)
	@$(IN_VENV) scripts/check-wheel $(BUILD)/wheel

bench: $(PACKAGE) $(BUILD)/bare_exchange.so
	@$(IN_VENV) python benchmarks/bench.py $(BUILD)/bare_exchange.so

lint: $(TOOLS)
	@$(IN_VENV) clang-format --dry-run --Werror $(CXX_SOURCES)
	@$(IN_VENV) ruff format --check .
	@$(IN_VENV) ruff check .

format: $(TOOLS)
	@$(IN_VENV) clang-format -i $(CXX_SOURCES)
	@$(IN_VENV) ruff check --quiet --fix-only .
	@$(IN_VENV) ruff format --quiet .

clean:
	rm -rf $(BUILD)

# $(call run_native_tests,folder,build type,sanitizers,test names)
define run_native_tests
	@echo "Building the native tests in $(BUILD)/$1"
	@$(IN_VENV) cmake -S . -B $(BUILD)/$1 -G Ninja --log-level=WARNING -DCMAKE_BUILD_TYPE=$2 \
		-DCMAKE_COMPILE_WARNING_AS_ERROR=$(WERROR) -DVELK_MODULES=OFF -DVELK_NATIVE_TESTS=ON \
		-DVELK_SANITIZE=$3 >/dev/null
	@$(IN_VENV) cmake --build $(BUILD)/$1 -- --quiet
	@"$(CURDIR)/$(BUILD)/$1/bin/native_tests" --gtest_brief=1 --gtest_filter='$4'
endef

# $(call run_python_tests,runtime,sanitizers,environment,markers)
# A sanitizer can intercept exceptions only when libstdc++ is loaded from the start. Its reports
# go straight to the descriptor, so pytest must not capture that.
define run_python_tests
	@echo "Building the package in $(BUILD)/$1"
	@$(INSTALL) --upgrade --target $(BUILD)/$1/site -C build-dir=$(BUILD)/$1/cmake \
		-C cmake.build-type=Debug -C cmake.define.VELK_SANITIZE=$2 .
	@$3 PYTHONPATH="$(CURDIR)/$(BUILD)/$1/site" \
		LD_PRELOAD="$$($(CXX) -print-file-name=lib$1.so) $$($(CXX) -print-file-name=libstdc++.so)" \
		$(VENV)/bin/python -m pytest -q --capture=sys -m "$4"
endef

# Rewritten only when the choice changes, which then renews the virtual environment.
$(BUILD)/interpreter: $(if $(PYTHON),FORCE)
	$(eval FOUND := $(shell scripts/find-pythons $(PYTHON) | head -n 1))
	$(if $(FOUND),,$(error No CPython 3.12 or later found; install one or name it with PYTHON=))
	@mkdir -p $(BUILD)
	@echo "$(FOUND)" | cmp -s - $@ || echo "$(FOUND)" > $@

FORCE:

$(TOOLS): $(BUILD)/interpreter pyproject.toml
	@echo "Creating $(VENV) with $$(cat $<)"
	@"$$(cat $<)" -m venv --clear $(VENV)
	@$(IN_VENV) python -c 'import tomllib; project = tomllib.load(open("pyproject.toml", "rb")); \
		print(*project["build-system"]["requires"], *project["dependency-groups"]["dev"], sep="\n")' \
		> $(VENV)/requirements.txt
	@$(IN_VENV) pip install --quiet --quiet -r $(VENV)/requirements.txt
	@touch $@

$(PACKAGE): $(TOOLS) $(PACKAGE_SOURCES)
	@echo "Building and installing velk-native"
	@$(INSTALL) --force-reinstall -C build-dir=$(BUILD)/release .
	@touch $@

$(BUILD)/bare_exchange.so: benchmarks/bare_exchange.c $(TOOLS)
	@$(CC) -O2 -Wall -Wextra -Werror -shared -fPIC -o $@ $<

gtest:
	@if ! echo '#include <gtest/gtest.h>' | $(CXX) -x c++ -E - >/dev/null 2>&1; then \
		echo "GoogleTest is missing: installing Debian's libgtest-dev"; \
		sudo=$$([ "$$(id -u)" = 0 ] || echo sudo); \
		$$sudo apt-get update -qq && $$sudo apt-get install -y -qq libgtest-dev; \
	fi
