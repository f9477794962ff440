#pragma once

// Makes our controls known to assistive technology: a spin edit is a spin button with its
// value, a panel is static text named by its label with its caption as value. Safe to call
// many times; the first call installs the factory.
void InstallAccessibility();
