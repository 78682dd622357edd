"""Native access to 5G radio-stack components. Import each extension module on its own."""
